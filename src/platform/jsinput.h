#pragma once
// Standard input of the WebAssembly build. A page has no standard input, and
// under node a blocking read would stall the thread that carries every other
// thread's output, so JavaScript hands the bytes over with tessarynInput().

// The next byte of input, or EOF once the input has ended and all is read.
int nextJsInputByte();
