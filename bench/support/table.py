#!/usr/bin/env python3
"""The table of scripts/bench: each figure of bench/figures.txt from the results of a run.

    table.py FIGURES RESULTS

RESULTS holds machine.txt (the header, "name: value" lines) and a folder per source (its name
with "/" as "_"): Google Benchmark JSON files (*.json), values.tsv (key, number) from a compare
script, and load (the load average when the source started). Writes RESULTS/table.md and
RESULTS/table.tsv (one figure a line: figure, ours, unit, peer or limit, peer, ratio, load,
source, runs of ours) and prints the markdown.
"""
import json
import math
import os
import re
import statistics
import sys

# Name parts Google Benchmark adds to a benchmark's own name.
SUFFIX = re.compile(r"/(iterations:\d+|repeats:\d+|min_time:[^/]*|min_warmup_time:[^/]*|real_time|manual_time|process_time)")
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
STANDARD = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "label",
    "error_occurred", "error_message", "aggregate_name", "aggregate_unit", "bytes_per_second",
    "items_per_second",
}


def base_name(name):
    return SUFFIX.sub("", name)


def split_key(key):
    """A benchmark key as (name, counter or None): the counter is a word after the last colon of
    the last part of the name (threads:4 is an argument, threads:4:PSNR its counter PSNR)."""
    last = key.rsplit("/", 1)[-1]
    if ":" in last:
        word = last.rsplit(":", 1)[1]
        if word and word[0].isalpha():
            return key[: -len(word) - 1], word
    return key, None


def read_source(folder):
    """Every measured value of a source: {key: [values]} (times in ms, counters as they are)."""
    values = {}
    if not os.path.isdir(folder):
        return values
    for file in sorted(os.listdir(folder)):
        path = os.path.join(folder, file)
        if file.endswith(".json"):
            try:
                with open(path) as f:
                    data = json.load(f)
            except (OSError, ValueError):
                continue
            for b in data.get("benchmarks", []):
                if b.get("run_type") != "iteration" or b.get("error_occurred"):
                    continue
                name = base_name(b.get("run_name", b["name"]))
                values.setdefault(name, []).append(b["real_time"] * TO_MS.get(b.get("time_unit", "ns"), 1e-6))
                for k, v in b.items():
                    if k not in STANDARD and isinstance(v, (int, float)):
                        values.setdefault(name + ":" + k, []).append(float(v))
        elif file == "values.tsv":
            with open(path) as f:
                for line in f:
                    parts = line.rstrip("\n").split("\t")
                    if len(parts) == 2:
                        try:
                            values.setdefault("@" + parts[0], []).append(float(parts[1]))
                        except ValueError:
                            pass
    return values


def read_figures(path):
    figures = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = [x.strip() for x in line.split("|")]
            if len(fields) != 6:
                raise SystemExit(f"{path}: not six fields: {line}")
            figures.append(dict(zip(("source", "figure", "ours", "peer_name", "peer", "unit"), fields)))
    return figures


def measure(key, values):
    """(median, runs) of a key, or of a limit given as a number; (None, 0) when not measured."""
    if not key:
        return None, 0
    try:
        return float(key), 0
    except ValueError:
        pass
    if not key.startswith("@"):
        name, counter = split_key(key)
        key = name + (":" + counter if counter else "")
    v = values.get(key)
    if not v:
        return None, 0
    return statistics.median(v), len(v)


def fmt(v):
    if v is None:
        return "not measured"
    if v == 0:
        return "0"
    a = abs(v)
    if a >= 100:
        return f"{v:.0f}"
    if a >= 10:
        return f"{v:.1f}"
    if a >= 1:
        return f"{v:.2f}"
    return f"{v:.3g}"


def source_folder(results, source):
    return os.path.join(results, source.replace("/", "_"))


def main():
    figures_path, results = sys.argv[1], sys.argv[2]
    figures = read_figures(figures_path)
    header = []
    machine = os.path.join(results, "machine.txt")
    if os.path.exists(machine):
        with open(machine) as f:
            header = [line.rstrip("\n") for line in f if line.strip()]
    cache = {}
    rows = []
    for fig in figures:
        src = fig["source"]
        folder = source_folder(results, src)
        if not os.path.isdir(folder):
            continue  # not run this time
        if src not in cache:
            cache[src] = read_source(folder)
        values = cache[src]
        ours, runs = measure(fig["ours"], values)
        peer, _ = measure(fig["peer"], values)
        ratio = ours / peer if ours is not None and peer not in (None, 0) else None
        load = ""
        try:
            with open(os.path.join(folder, "load")) as f:
                load = f.read().split()[0]
        except (OSError, IndexError):
            pass
        rows.append((fig, ours, peer, ratio, load, runs))
    md = ["# Benchmark figures", ""]
    md += [f"- {h}" for h in header]
    md += ["", "Ratio: ours / peer or limit, each the median of its runs; load: the 1-minute load average when the"
           " figure's program started.", "",
           "| Figure | Ours | Peer or limit | Ratio | Load |", "|---|---|---|---|---|"]
    tsv = ["\t".join(("figure", "ours", "unit", "peer or limit", "peer", "ratio", "load", "source", "runs"))]
    for fig, ours, peer, ratio, load, runs in rows:
        unit = fig["unit"]
        ours_text = fmt(ours) + (f" {unit}" if ours is not None else "")
        if fig["peer_name"]:
            peer_text = f"{fig['peer_name']}: {fmt(peer)}" + (f" {unit}" if peer is not None else "")
        else:
            peer_text = "none named"
        ratio_text = f"{ratio:.2f}" if ratio is not None and math.isfinite(ratio) else ""
        md.append(f"| {fig['figure']} | {ours_text} | {peer_text} | {ratio_text} | {load} |")
        tsv.append("\t".join((fig["figure"], "" if ours is None else repr(round(ours, 6)), unit, fig["peer_name"],
                              "" if peer is None else repr(round(peer, 6)),
                              "" if ratio is None else repr(round(ratio, 4)), load, fig["source"], str(runs))))
    with open(os.path.join(results, "table.md"), "w") as f:
        f.write("\n".join(md) + "\n")
    with open(os.path.join(results, "table.tsv"), "w") as f:
        f.write("".join(f"# {h}\n" for h in header))
        f.write("\n".join(tsv) + "\n")
    print("\n".join(md))


if __name__ == "__main__":
    main()
