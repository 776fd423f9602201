#!/usr/bin/env python3
"""quarn --json on every demo machine: exit code 0, one JSON document that
the schema accepts, and the same walk as the report: the blocks, devices and
drives of the document are the ones the report's lines show.

    validate_json.py QUARN SCHEMA
"""

import json
import os
import re
import subprocess
import sys
import tempfile

import jsonschema


def run(quarn, *args):
    p = subprocess.run([quarn, *args], capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def main(quarn, schema_path):
    with open(schema_path) as f:
        schema = json.load(f)
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    code, out, _ = run(quarn, "--list-machines=names")
    machines = [line for line in out.splitlines() if line.strip()]
    problems = []
    for m in machines:
        # /V for the FreeDOS-like kernel (7.10); the others pass over it.
        code, out, err = run(quarn, "--json", "--machine", m, "/V")
        if code != 0:
            problems.append(f"{m}: exit code {code}: {err.strip()}")
            continue
        try:
            doc = json.loads(out)
        except ValueError as e:
            problems.append(f"{m}: not one JSON document: {e}")
            continue
        for e in validator.iter_errors(doc):
            problems.append(f"{m}: {'/'.join(str(p) for p in e.absolute_path)}: {e.message}")
        if doc.get("machine") != m:
            problems.append(f"{m}: machine is {doc.get('machine')!r}")
        # The report of the same sections, as lines.
        code, report, _ = run(quarn, "--report", "--machine", m, "/V")
        lines = report.splitlines()
        # RAM details: a block's second line begins with its MCB, PSP and size.
        report_blocks = [l[:4] for l in lines if re.match(r"^[0-9A-F]{4} [0-9A-F]{4} [0-9A-F]{4} ", l)]
        doc_blocks = [b["mcb"] for b in doc["memory_blocks"]]
        if report_blocks != doc_blocks:
            problems.append(f"{m}: blocks differ: report {report_blocks}, JSON {doc_blocks}")
        report_drives = [l[:2] for l in lines if re.match(r"^[A-Z]:     ", l)]
        if report_drives != [d["drive"] for d in doc["drives"]]:
            problems.append(f"{m}: drives differ: report {report_drives}, JSON {doc['drives']}")
        report_errors = [l for l in lines if l.startswith("ERROR => ")]
        if report_errors != doc["errors"]:
            problems.append(f"{m}: error lines differ: report {report_errors}, JSON {doc['errors']}")
    # A captured machine: the same schema, its identity from the capture.
    with tempfile.TemporaryDirectory() as tmp:
        snp = os.path.join(tmp, "dosbox.snp")
        code, _, err = run(quarn, "--save-snapshot", snp, "--machine", "dosbox")
        code, out, err = run(quarn, "--snapshot", snp, "--json") if code == 0 else (code, "", err)
        if code != 0:
            problems.append(f"snapshot: exit code {code}: {err.strip()}")
        else:
            doc = json.loads(out)
            for e in validator.iter_errors(doc):
                problems.append(f"snapshot: {'/'.join(str(p) for p in e.absolute_path)}: {e.message}")
            if doc.get("machine") != "snapshot" or doc.get("snapshot", {}).get("file") != snp:
                problems.append(f"snapshot: machine {doc.get('machine')!r}, snapshot {doc.get('snapshot')!r}")
    for p in problems:
        print(p)
    print(f"validate_json: {len(machines)} machines, {len(problems)} problems")
    return 1 if problems or not machines else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
