"""A UCI engine process driven over its pipes: the one wrapper the tests and
the tools share.

A thread reads the output into a queue, so every wait has a timeout, and
every line read is kept in `output`, without its LF or CR LF; standard error
is kept whole, so that a sanitizer's report can be found in it. Lines are
the bytes the engine wrote (hostile input may draw any bytes back); the text
forms decode them as Latin-1, which loses nothing."""
import queue
import subprocess
import threading
import time

SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:", b"Assertion")


def _bytes(text):
    return text if isinstance(text, bytes) else text.encode()


class UciEngine:
    def __init__(self, command, **popen_args):
        """Starts command (a list of words); nothing is sent yet (see handshake)."""
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     **popen_args)
        self.lines = queue.Queue()
        self.errors = bytearray()
        self.output = []
        threading.Thread(target=self._read_output, daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()

    def _read_output(self):
        # A line ends at LF or CR LF (Windows builds write CR LF).
        for line in self.proc.stdout:
            line = line[:-1] if line.endswith(b"\n") else line
            self.lines.put(line[:-1] if line.endswith(b"\r") else line)
        self.lines.put(None)

    def _read_errors(self):
        for chunk in iter(lambda: self.proc.stderr.read1(4096), b""):
            self.errors += chunk

    def handshake(self, options=(), timeout=5):
        """uci, the options as (name, value) pairs, isready; returns self."""
        self.send("uci")
        self.expect("uciok", timeout)
        for name, value in options:
            self.send(f"setoption name {name} value {value}")
        self.ready()
        return self

    def write(self, data):
        """Writes raw bytes; False once the engine no longer reads."""
        try:
            self.proc.stdin.write(data)
            self.proc.stdin.flush()
            return True
        except (BrokenPipeError, OSError):
            return False

    def send(self, line):
        """Writes one line (text or bytes) and its line feed."""
        return self.write(_bytes(line) + b"\n")

    def _take(self, timeout):
        """The next line as bytes, None when none comes within timeout; EOFError at the end of the output."""
        if timeout <= 0:
            return None
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            return None
        if line is None:
            self.lines.put(None)
            raise EOFError
        self.output.append(line)
        return line

    def next_line(self, timeout):
        """The next line as text, "" when none comes within timeout; RuntimeError once the engine has exited."""
        try:
            line = self._take(timeout)
        except EOFError:
            raise RuntimeError("engine exited") from None
        return "" if line is None else line.decode("latin-1")

    def first_line(self, prefix, timeout):
        """The first line starting with prefix, as text, or None when none comes
        within timeout seconds; EOFError at the end of the output."""
        prefix, deadline = _bytes(prefix), time.monotonic() + timeout
        while (line := self._take(deadline - time.monotonic())) is not None:
            if line.startswith(prefix):
                return line.decode("latin-1")
        return None

    def wait_for(self, prefix, timeout):
        """True when a line starting with prefix arrives within timeout seconds."""
        try:
            return self.first_line(prefix, timeout) is not None
        except EOFError:
            return False

    def expect(self, prefix, timeout):
        """Returns (the first line starting with prefix, the lines before it), as text."""
        deadline = time.monotonic() + timeout
        before = []
        while time.monotonic() < deadline:
            line = self.next_line(deadline - time.monotonic())
            if line.startswith(prefix):
                return line, before
            if line:
                before.append(line)
        raise RuntimeError(f"no '{prefix}' within {timeout} s; last lines {before[-3:]}")

    def quiet_for(self, prefix, seconds):
        """True when no line starting with prefix arrives for that long."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.next_line(deadline - time.monotonic()).startswith(prefix):
                return False
        return True

    def ready(self, timeout=10):
        self.send("isready")
        self.expect("readyok", timeout)

    def search(self, go_command, mate_score=100000, exact_only=False):
        """Sends go_command; returns (best move, the last score reported from the
        mover's view, or None). Mates count as +-mate_score; exact_only skips bounds."""
        self.send(go_command)
        score = None
        while True:
            words = self.next_line(3600).split()
            if words[:1] == ["info"] and "score" in words:
                if exact_only and ("upperbound" in words or "lowerbound" in words):
                    continue
                kind, value = words[words.index("score") + 1], int(words[words.index("score") + 2])
                score = value if kind == "cp" else (mate_score if value > 0 else -mate_score)
            elif words[:1] == ["bestmove"]:
                return words[1], score

    def finish(self, timeout):
        """Sends quit, closes the input and returns the exit status (None if the engine hangs, which is then killed)."""
        self.send("quit")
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
        try:
            while self._take(deadline - time.monotonic()) is not None:
                pass
        except EOFError:
            pass

    def text(self):
        return "\n".join(line.decode("latin-1") for line in self.output)

    def sanitizer_report(self):
        return any(mark in self.errors for mark in SANITIZER_MARKS)


def converse(engine, lines, timeout=60, **popen_args):
    """A whole dialogue for scripts that check its output at the end: sends lines
    (bytes) and isready; after readyok, quit. Commands such as perft run beside
    the dialogue and quit ends them, hence the wait. Returns (status, stdout,
    stderr); the status is None when the engine hung and was killed."""
    process = UciEngine([engine], **popen_args)
    process.write(b"\n".join(lines + [b"isready"]) + b"\n")
    process.wait_for(b"readyok", timeout)
    status = process.finish(timeout)
    return status, b"".join(line + b"\n" for line in process.output), bytes(process.errors)
