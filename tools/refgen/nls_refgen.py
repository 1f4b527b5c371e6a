#!/usr/bin/python3
"""Writes the NIST nonlinear least-squares fixtures of the NonLinLS tests.

Run from the repository's top, with the project's shared folder beside it
(only to regenerate the files; the tests read the CSVs alone):

    /usr/bin/python3 tools/refgen/nls_refgen.py qkint/numerics/tests/data [SHARED/nist]

Each nist_nls_NAME.csv names its source, then holds as comment lines
"# certified KEY: v1 v2 ..." the two NIST start vectors (start1, start2),
the certified parameters (b) and their standard errors (se), the residual
sum of squares (rss) and residual standard deviation (sd), then a header
"y,x" and the data, copied from the published NAME.dat.
"""
import os
import re
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else "qkint/numerics/tests/data"
SHARED = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "../../../../shared/nist")
DATASETS = ["Misra1a", "Chwirut1", "Chwirut2", "Lanczos3", "DanWood", "MGH09", "Thurber"]
NUMBER = r"[-+]?\d*\.?\d+(?:[eE][-+]?\d+)?"


def convert(name):
    with open(os.path.join(SHARED, name + ".dat")) as f:
        lines = f.read().splitlines()
    start1, start2, b, se = [], [], [], []
    rss = sd = None
    data = []
    in_data = False
    for line in lines:
        m = re.match(r"\s*b\d+\s*=\s*(" + NUMBER + r")\s+(" + NUMBER + r")\s+(" + NUMBER + r")\s+(" + NUMBER + r")",
                     line)
        if m:
            start1.append(m.group(1))
            start2.append(m.group(2))
            b.append(m.group(3))
            se.append(m.group(4))
            continue
        m = re.match(r"Residual Sum of Squares:\s+(" + NUMBER + ")", line)
        if m:
            rss = m.group(1)
        m = re.match(r"Residual Standard Deviation:\s+(" + NUMBER + ")", line)
        if m:
            sd = m.group(1)
        if re.match(r"Data:\s+y\s+x\s*$", line):
            in_data = True
            continue
        if in_data:
            numbers = re.findall(NUMBER, line)
            if len(numbers) == 2:
                data.append(numbers)
    assert b and rss and sd and data, name
    with open(os.path.join(OUT, "nist_nls_" + name + ".csv"), "w") as f:
        f.write(f"# made by tools/refgen/nls_refgen.py from {name}.dat (NIST StRD)\n")
        for key, values in (("start1", start1), ("start2", start2), ("b", b), ("se", se), ("rss", [rss]),
                            ("sd", [sd])):
            f.write(f"# certified {key}: " + " ".join(repr(float(v)) for v in values) + "\n")
        f.write("y,x\n")
        for y, x in data:
            f.write(f"{y},{x}\n")


for dataset in DATASETS:
    convert(dataset)
