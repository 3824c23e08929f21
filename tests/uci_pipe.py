"""A whole dialogue through the engine's pipes, for scripts that check its output at the end.

Commands such as perft run beside the dialogue and "quit" ends them, so the
input is kept open until the "readyok" of the closing "isready" has arrived."""
import subprocess
import threading


def converse(engine, lines, timeout=60, **popen_args):
    """Sends lines (bytes) and then isready; after readyok, quit. Returns (status, stdout, stderr)."""
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            **popen_args)
    timer = threading.Timer(timeout, proc.kill)
    timer.start()
    try:
        proc.stdin.write(b"\n".join(lines + [b"isready"]) + b"\n")
        proc.stdin.flush()
        out = b""
        for line in proc.stdout:
            out += line
            if line.strip() == b"readyok":
                break
        rest, err = proc.communicate(b"quit\n")
        return proc.wait(), out + rest, err
    finally:
        timer.cancel()
