#!/usr/bin/env python3
"""Checks JSON documents against a JSON Schema: validate_json.py SCHEMA DOCUMENT...

Exits 0 when every document is valid, 1 when one is not, 77 when the jsonschema module is
missing. Strings are read as palvex writes them: a byte that is not UTF-8 comes as the escape
of a lone surrogate, which is checked to turn back into bytes.
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed")
    sys.exit(77)


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from strings(item)
    elif isinstance(value, list):
        for item in value:
            yield from strings(item)


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failed = False
    for path in sys.argv[2:]:
        with open(path, "rb") as file:
            raw = file.read()
        text = raw.decode("utf-8")  # the document itself is always UTF-8
        document = json.loads(text)
        for error in validator.iter_errors(document):
            print(f"{path}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
            failed = True
        for string in strings(document):
            string.encode("utf-8", "surrogateescape")  # raises for any other lone surrogate
    sys.exit(1 if failed else 0)


main()
