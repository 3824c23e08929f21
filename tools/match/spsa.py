#!/usr/bin/env python3
"""Tunes an engine's UCI spin options by SPSA, playing each iteration's games
with fastchess.

  tools/match/spsa.py config --engine build/tessaryn-pext --match '^Contempt' > $DATA/spsa/contempt/config.json
  tools/match/spsa.py run $DATA/spsa/contempt/config.json      (run it again to resume)
  tools/match/spsa.py plot $DATA/spsa/contempt/state.json      (writes state.png beside it)

With N iterations k = 0 .. N-1 and, per parameter i, c_end and r_end the
perturbation and the learning rate wanted at the end (as fishtest takes them):

  c_k,i = c_i / (k + 1)^gamma          c_i = c_end,i * N^gamma
  a_k,i = a_i / (A + k + 1)^alpha      a_i = r_end,i * c_end,i^2 * (A + N)^alpha

Iteration k draws delta, a vector of +1 and -1, plays `pairs` game pairs
(same opening, colours swapped) between theta+ = theta + c_k * delta and
theta- = theta - c_k * delta, both clamped to [min, max] and rounded to
integers for the engine, and with W and L the wins and losses of theta+:

  theta_i <- clamp(theta_i + a_k,i * (W - L) / (c_k,i * delta_i), min_i, max_i)

delta and the match's opening seed come from a generator seeded by the run's
seed and k alone, so a run stopped and resumed plays what an unbroken one
plays. The state file (the config, the next k, theta and each iteration's
record) is replaced atomically after every iteration."""
import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SHARED = os.path.join(ROOT, "..", "shared")

DEFAULTS = {"alpha": 0.602, "gamma": 0.101, "pairs": 8, "concurrency": 1, "tc": "10+0.1", "nodes": None,
            "options": {"Hash": 16, "Threads": 1}, "seed": 1, "book": None, "fastchess": None}
PARAMETER_KEYS = ("name", "start", "min", "max", "c_end", "r_end")
# What may change between a stop and its resumption: it does not change the games' results.
RESUMABLE_CHANGES = ("concurrency",)


def load_config(path):
    with open(path) as f:
        return complete_config(json.load(f))


def complete_config(config):
    """The config with its defaults filled in, or ValueError saying what is wrong."""
    unknown = set(config) - set(DEFAULTS) - {"iterations", "A", "parameters", "engine"}
    if unknown:
        raise ValueError(f"unknown keys: {', '.join(sorted(unknown))}")
    config = {**DEFAULTS, **config}
    if not isinstance(config.get("iterations"), int) or config["iterations"] < 1:
        raise ValueError("iterations: a positive whole number is needed")
    config.setdefault("A", 0.1 * config["iterations"])
    if not config.get("parameters"):
        raise ValueError("parameters: at least one is needed")
    for parameter in config["parameters"]:
        missing = [key for key in PARAMETER_KEYS if key not in parameter]
        unknown = sorted(set(parameter) - set(PARAMETER_KEYS))
        if missing or unknown:
            raise ValueError(f"parameter {parameter.get('name', '?')}: keys missing {missing or 'none'}, "
                             f"unknown {unknown or 'none'}")
        if not parameter["min"] <= parameter["start"] <= parameter["max"]:
            raise ValueError(f"parameter {parameter['name']}: start outside [min, max]")
        if parameter["c_end"] <= 0 or parameter["r_end"] <= 0:
            raise ValueError(f"parameter {parameter['name']}: c_end and r_end must be positive")
    return config


def gains(config, k):
    """(a_k, c_k) of each parameter at iteration k."""
    n, big_a, alpha, gamma = config["iterations"], config["A"], config["alpha"], config["gamma"]
    result = []
    for parameter in config["parameters"]:
        c = parameter["c_end"] * n ** gamma
        a = parameter["r_end"] * parameter["c_end"] ** 2 * (big_a + n) ** alpha
        result.append((a / (big_a + k + 1) ** alpha, c / (k + 1) ** gamma))
    return result


def perturbation(config, k):
    """delta and the match seed of iteration k: the same whenever k is played."""
    rng = random.Random(f"spsa {config['seed']} {k}")
    return [rng.choice((-1, 1)) for _ in config["parameters"]], rng.randrange(2 ** 31)


def clamp(value, parameter):
    return min(max(value, parameter["min"]), parameter["max"])


def iterate(config, theta, k, play):
    """Plays iteration k from theta (a value per parameter name); returns its record, the new theta in it."""
    delta, match_seed = perturbation(config, k)
    steps = gains(config, k)
    parameters = config["parameters"]
    plus, minus = {}, {}
    for p, d, (_, c_k) in zip(parameters, delta, steps):
        plus[p["name"]] = round(clamp(theta[p["name"]] + c_k * d, p))
        minus[p["name"]] = round(clamp(theta[p["name"]] - c_k * d, p))
    result = play(plus, minus, config["pairs"], match_seed)
    score = result["wins"] - result["losses"]
    new_theta = {p["name"]: clamp(theta[p["name"]] + a_k * score / (c_k * d), p)
                 for p, d, (a_k, c_k) in zip(parameters, delta, steps)}
    return {"iteration": k, "a_k": [a for a, _ in steps], "c_k": [c for _, c in steps], "delta": delta,
            "plus": plus, "minus": minus, "result": result, "theta": new_theta}


def new_state(config):
    return {"config": config, "iteration": 0, "theta": {p["name"]: p["start"] for p in config["parameters"]},
            "history": []}


def load_state(path, config):
    """The saved state of the run of config at path, or a fresh one; ValueError if path holds another run."""
    if not os.path.exists(path):
        return new_state(config)
    with open(path) as f:
        state = json.load(f)
    differing = sorted(key for key in set(config) | set(state["config"])
                       if key not in RESUMABLE_CHANGES and config.get(key) != state["config"].get(key))
    if differing:
        raise ValueError(f"{path} holds a run of another config (differing: {', '.join(differing)})")
    state["config"] = config
    return state


def save_state(path, state):
    """Replaces path by state in one step, so a stop leaves either the old or the new file whole."""
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    with tempfile.NamedTemporaryFile("w", dir=folder, prefix=".state-", delete=False) as f:
        json.dump(state, f, indent=1)
        f.flush()
        os.fsync(f.fileno())
    os.replace(f.name, path)
    descriptor = os.open(folder, os.O_RDONLY)
    try:
        os.fsync(descriptor)
    finally:
        os.close(descriptor)


def describe(record, config):
    r = record["result"]
    lines = [f"iteration {record['iteration'] + 1}/{config['iterations']}: theta+ "
             f"+{r['wins']} ={r['draws']} -{r['losses']}" + (f" pentanomial {r['penta']}" if r.get("penta") else "")]
    for p, a_k, c_k in zip(config["parameters"], record["a_k"], record["c_k"]):
        name = p["name"]
        lines.append(f"  {name:24} {record['theta'][name]:10.3f}   (theta+ {record['plus'][name]}, "
                     f"theta- {record['minus'][name]}, c_k {c_k:.3f}, a_k {a_k:.5f})")
    return "\n".join(lines)


def run(config, state_path, play, report=print):
    """Plays the iterations the state at state_path has not played yet; returns the final state."""
    state = load_state(state_path, config)
    for k in range(state["iteration"], config["iterations"]):
        record = iterate(config, state["theta"], k, play)
        state["theta"] = record["theta"]
        state["history"].append(record)
        state["iteration"] = k + 1
        save_state(state_path, state)
        report(describe(record, config))
    return state


# fastchess

def default_book():
    folder = os.environ.get("OPENINGS") or os.path.join(SHARED, "openings")
    return os.path.join(folder, "noob_3moves.epd")


def default_fastchess():
    return shutil.which("fastchess") or os.path.join(SHARED, "fastchess", "fastchess")


def fastchess_command(config, plus, minus, pairs, seed):
    """The fastchess command line of one iteration's match between the engine as theta+ and as theta-."""
    engine = os.path.abspath(config["engine"])
    book = os.path.abspath(config["book"] or default_book())
    each = ["tc=" + config["tc"]] + ([f"nodes={config['nodes']}"] if config["nodes"] else [])
    each += [f"option.{name}={value}" for name, value in config["options"].items()]
    command = [os.path.abspath(config["fastchess"] or default_fastchess())]
    for name, values in (("plus", plus), ("minus", minus)):
        command += ["-engine", f"cmd={engine}", f"name={name}"] + [f"option.{o}={v}" for o, v in values.items()]
    return command + ["-each", *each,
                      "-openings", f"file={book}", "format=" + ("pgn" if book.endswith(".pgn") else "epd"),
                      "order=random", "-srand", str(seed),
                      "-rounds", str(pairs), "-games", "2", "-repeat", "-concurrency", str(config["concurrency"]),
                      "-recover", "-report", "penta=true", "-autosaveinterval", "0"]


def parse_fastchess(output):
    """Wins, draws and losses of the first engine and the pentanomial counts, from fastchess's last report."""
    reports = re.findall(r"Games: (\d+), Wins: (\d+), Losses: (\d+), Draws: (\d+)", output)
    if not reports:
        raise ValueError("fastchess printed no result")
    games, wins, losses, draws = (int(x) for x in reports[-1])
    pentas = re.findall(r"Ptnml\(0-2\): \[([\d, ]+)\]", output)
    penta = [int(x) for x in pentas[-1].split(",")] if pentas else None
    if wins + losses + draws != games:
        raise ValueError(f"fastchess's report does not add up: {reports[-1]}")
    return {"wins": wins, "draws": draws, "losses": losses, "penta": penta}


def fastchess_player(config):
    """A match player for run(): one fastchess run per iteration, in a scratch folder for its config.json."""
    def play(plus, minus, pairs, seed):
        with tempfile.TemporaryDirectory(prefix="spsa-") as folder:
            done = subprocess.run(fastchess_command(config, plus, minus, pairs, seed), cwd=folder,
                                  capture_output=True, text=True)
        output = done.stdout + done.stderr
        if done.returncode != 0:
            raise RuntimeError(f"fastchess exited with {done.returncode}:\n" + "\n".join(output.splitlines()[-20:]))
        result = parse_fastchess(output)
        if result["wins"] + result["draws"] + result["losses"] != 2 * pairs:
            raise RuntimeError(f"fastchess played {sum(result[x] for x in ('wins', 'draws', 'losses'))} games "
                               f"of {2 * pairs}:\n" + "\n".join(output.splitlines()[-20:]))
        return result
    return play


# A config from the engine's own options

SPIN = re.compile(r"^option name (.+?) type spin default (-?\d+) min (-?\d+) max (-?\d+)\s*$")


def spin_options(uci_output, pattern):
    """(name, default, min, max) of each spin option in uci_output whose name pattern finds."""
    found = []
    for line in uci_output.splitlines():
        m = SPIN.match(line)
        if m and re.search(pattern, m.group(1)):
            found.append((m.group(1), int(m.group(2)), int(m.group(3)), int(m.group(4))))
    return found


def engine_config(engine, pattern, iterations):
    """A config tuning the engine's matching spin options from their defaults. c_end (a twentieth of the
    range) and r_end (fishtest's usual 0.002) are only starting points to edit."""
    uci = subprocess.run([engine], input="uci\nquit\n", capture_output=True, text=True, timeout=30).stdout
    parameters = [{"name": name, "start": default, "min": low, "max": high,
                   "c_end": max(1, (high - low) / 20), "r_end": 0.002}
                  for name, default, low, high in spin_options(uci, pattern)]
    if not parameters:
        raise ValueError(f"the engine has no spin option matching {pattern!r}")
    return {"engine": engine, "iterations": iterations,
            **{key: DEFAULTS[key] for key in ("pairs", "concurrency", "tc", "options")}, "parameters": parameters}


# Plot

def plot(state, out):
    """Draws each parameter's theta, and the values theta+ and theta- played, by iteration into the PNG out."""
    try:
        import matplotlib
    except ImportError:
        sys.exit("plot needs matplotlib (Debian: python3-matplotlib)")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    parameters = state["config"]["parameters"]
    history = state["history"]
    figure, axes = plt.subplots(len(parameters), 1, sharex=True, squeeze=False,
                                figsize=(9, 1.2 + 2.4 * len(parameters)))
    for axis, p in zip(axes[:, 0], parameters):
        name = p["name"]
        axis.plot(range(len(history) + 1), [p["start"]] + [r["theta"][name] for r in history], color="tab:blue",
                  label="theta")
        # Iteration k plays around theta after k iterations: its band spans k to k + 1.
        low = [min(r["plus"][name], r["minus"][name]) for r in history]
        high = [max(r["plus"][name], r["minus"][name]) for r in history]
        axis.fill_between(range(len(history) + 1), low + low[-1:], high + high[-1:], step="post", color="tab:blue",
                          alpha=0.15, label="theta+ and theta-")
        axis.set_title(f"{name}   (min {p['min']}, max {p['max']})", fontsize=10)
        axis.grid(alpha=0.3)
    axes[0, 0].legend(loc="best", fontsize=8)
    axes[-1, 0].set_xlabel("iteration")
    figure.tight_layout()
    figure.savefig(out, dpi=100)
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    make = commands.add_parser("config", help="print a config tuning the engine's spin options that match")
    make.add_argument("--engine", required=True)
    make.add_argument("--match", required=True, help="regular expression the option names must match")
    make.add_argument("--iterations", type=int, default=200)
    tune = commands.add_parser("run", help="start the run of a config, or resume it")
    tune.add_argument("config")
    tune.add_argument("--state", help="state file; default state.json beside the config")
    draw = commands.add_parser("plot", help="draw a run's parameters by iteration")
    draw.add_argument("state")
    draw.add_argument("--out", help="PNG file; default the state file's name with .png")
    args = parser.parse_args()

    try:
        if args.command == "config":
            print(json.dumps(engine_config(args.engine, args.match, args.iterations), indent=1))
        elif args.command == "run":
            config = load_config(args.config)
            state_path = args.state or os.path.join(os.path.dirname(os.path.abspath(args.config)), "state.json")
            state = run(config, state_path, fastchess_player(config))
            print("theta: " + ", ".join(f"{name}={value:.3f}" for name, value in state["theta"].items()))
        else:
            with open(args.state) as f:
                state = json.load(f)
            out = args.out or os.path.splitext(args.state)[0] + ".png"
            plot(state, out)
            print(f"wrote {out}")
    except (ValueError, RuntimeError, OSError, subprocess.SubprocessError) as error:
        sys.exit(f"spsa: {error}")
    except KeyboardInterrupt:
        sys.exit("spsa: stopped; the same command resumes after the last iteration saved")
    return 0


if __name__ == "__main__":
    sys.exit(main())
