#pragma once
// Start-up: the tables and networks that the engine and every tool need,
// built once on the main thread before anything else runs.
void initEngine();
