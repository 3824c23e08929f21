"""An engine process driven over its pipes with raw bytes, for the dialogue
tests: output lines arrive on a queue, standard error is kept whole so that a
sanitizer's report can be found in it."""
import queue
import subprocess
import threading
import time

SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:", b"Assertion")


class EngineProcess:
    def __init__(self, command):
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.errors = bytearray()
        self.output = []
        threading.Thread(target=self._read_output, daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()

    def _read_output(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip(b"\n"))
        self.lines.put(None)

    def _read_errors(self):
        for chunk in iter(lambda: self.proc.stderr.read1(4096), b""):
            self.errors += chunk

    def send(self, data):
        """Writes raw bytes; False once the engine no longer reads."""
        try:
            self.proc.stdin.write(data)
            self.proc.stdin.flush()
            return True
        except (BrokenPipeError, OSError):
            return False

    def wait_for(self, prefix, timeout):
        """True when a line starting with prefix arrives within timeout seconds."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return False
            if line is None:
                self.lines.put(None)
                return False
            self.output.append(line)
            if line.startswith(prefix):
                return True

    def finish(self, timeout):
        """Sends quit, closes the input and returns the exit status (None if the engine hangs)."""
        self.send(b"quit\n")
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None
        self.drain(5)
        return status

    def drain(self, timeout):
        """Collects the remaining output up to the end of the stream."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=deadline - time.monotonic())
            except queue.Empty:
                return
            if line is None:
                self.lines.put(None)
                return
            self.output.append(line)

    def text(self):
        return "\n".join(line.decode("latin-1") for line in self.output)

    def sanitizer_report(self):
        return any(mark in self.errors for mark in SANITIZER_MARKS)
