#!/usr/bin/env python3
"""Regenerates the per-TLD tables under data/tld/ from public sources.

Each table has its own subcommand; without one, every table is regenerated.

  rdap   data/tld/rdap-dns.json: IANA's RDAP bootstrap registry for domains
         (RFC 9224). Online it is downloaded as it is from
         https://data.iana.org/rdap/dns.json. Offline, --zonedb DIR builds it
         from a copy of the zonedb project's data (metadata/<tld>.json, field
         rdapURLs, which zonedb takes nightly from that same IANA file); DIR is
         a checkout or a bare git directory (its HEAD is read).

Examples:
  scripts/update-tld-tables.py rdap
  scripts/update-tld-tables.py rdap --zonedb /path/to/zonedb
"""

import argparse
import datetime
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import urllib.request

ROOT = pathlib.Path(__file__).resolve().parent.parent
TLD_DIR = ROOT / "data" / "tld"

IANA_RDAP_URL = "https://data.iana.org/rdap/dns.json"


def write_atomically(path: pathlib.Path, text: str) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=path.parent, prefix=path.name + ".")
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
        os.chmod(tmp, 0o644)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


# ---- RDAP bootstrap registry ------------------------------------------------


def check_rdap_registry(data) -> int:
    """Raises ValueError unless `data` is an RDAP bootstrap registry; returns its TLD count."""
    if not isinstance(data, dict) or not isinstance(data.get("services"), list):
        raise ValueError("not an RDAP bootstrap registry: no 'services' list")
    tlds = 0
    for service in data["services"]:
        if (
            not isinstance(service, list)
            or len(service) != 2
            or not all(isinstance(part, list) for part in service)
            or not all(isinstance(x, str) for part in service for x in part)
        ):
            raise ValueError(f"not an RDAP bootstrap registry: bad service entry {service!r}")
        tlds += len(service[0])
    if tlds == 0:
        raise ValueError("the RDAP bootstrap registry lists no TLD")
    return tlds


class ZonedbReader:
    """Files of a zonedb copy: a checkout, or a bare git directory read at HEAD."""

    def __init__(self, directory: pathlib.Path):
        self.dir = directory
        self.checkout = (directory / "metadata").is_dir()
        if not self.checkout and not (directory / "HEAD").is_file():
            raise SystemExit(f"{directory} is neither a zonedb checkout nor a git directory")

    def git(self, *args: str) -> str:
        return subprocess.run(
            ["git", "--git-dir", str(self.dir), *args], check=True, capture_output=True, text=True
        ).stdout

    def metadata_names(self) -> list:
        if self.checkout:
            return sorted(p.name for p in (self.dir / "metadata").glob("*.json"))
        listing = self.git("ls-tree", "--name-only", "HEAD", "metadata/")
        return sorted(line.split("/", 1)[1] for line in listing.splitlines())

    def read_metadata(self, names: list) -> dict:
        if self.checkout:
            return {n: (self.dir / "metadata" / n).read_text(encoding="utf-8") for n in names}
        request = "".join(f"HEAD:metadata/{n}\n" for n in names).encode()
        out = subprocess.run(
            ["git", "--git-dir", str(self.dir), "cat-file", "--batch"],
            input=request, check=True, capture_output=True,
        ).stdout
        texts, pos = {}, 0
        for n in names:
            header_end = out.index(b"\n", pos)
            size = int(out[pos:header_end].split()[2])
            texts[n] = out[header_end + 1 : header_end + 1 + size].decode("utf-8")
            pos = header_end + 1 + size + 1
        return texts

    def snapshot_time(self) -> str:
        """The date of the copy: its last commit, in UTC."""
        try:
            if self.checkout:
                stamp = subprocess.run(
                    ["git", "-C", str(self.dir), "log", "-1", "--format=%ct"],
                    check=True, capture_output=True, text=True,
                ).stdout
            else:
                stamp = self.git("log", "-1", "--format=%ct", "HEAD")
            moment = datetime.datetime.fromtimestamp(int(stamp), datetime.timezone.utc)
        except (subprocess.CalledProcessError, ValueError):
            moment = datetime.datetime.now(datetime.timezone.utc)
        return moment.strftime("%Y-%m-%dT%H:%M:%SZ")


def rdap_registry_from_zonedb(directory: pathlib.Path) -> dict:
    reader = ZonedbReader(directory)
    # Only top-level domains: metadata/<label>.json, one label (A-label form for IDNs).
    names = [n for n in reader.metadata_names() if n.count(".") == 1]
    groups = {}  # tuple of base URLs -> TLDs, in the order first met
    for name, text in reader.read_metadata(names).items():
        urls = json.loads(text).get("rdapURLs") or []
        if urls:
            groups.setdefault(tuple(urls), []).append(name[: -len(".json")])
    publication = reader.snapshot_time()
    services = [[sorted(tlds), list(urls)] for urls, tlds in groups.items()]
    services.sort(key=lambda s: s[0][0])
    return {
        "description": (
            "RDAP bootstrap file for Domain Name System registrations: IANA's registry "
            "(https://data.iana.org/rdap/dns.json) as published in the zonedb project's "
            f"snapshot of {publication[:10]} (https://github.com/zonedb/zonedb, "
            "data under ODbL 1.0)"
        ),
        "publication": publication,
        "services": services,
        "version": "1.0",
    }


def update_rdap(args) -> None:
    target = pathlib.Path(args.output) if args.output else TLD_DIR / "rdap-dns.json"
    if args.zonedb:
        data = rdap_registry_from_zonedb(pathlib.Path(args.zonedb))
        text = json.dumps(data, indent=2, ensure_ascii=False) + "\n"
    else:
        request = urllib.request.Request(args.url, headers={"Accept": "application/json"})
        with urllib.request.urlopen(request, timeout=60) as reply:
            text = reply.read().decode("utf-8")
        data = json.loads(text)
    count = check_rdap_registry(data)
    write_atomically(target, text)
    print(f"{target}: {count} TLDs in {len(data['services'])} services, "
          f"published {data.get('publication', '?')}")


# ---- command line -----------------------------------------------------------

TABLES = {
    "rdap": (update_rdap, "IANA's RDAP bootstrap registry for domains (data/tld/rdap-dns.json)"),
}


def add_rdap_options(parser) -> None:
    parser.add_argument("--zonedb", metavar="DIR",
                        help="build it offline from a zonedb checkout or bare git directory")
    parser.add_argument("--url", default=IANA_RDAP_URL, help="where to download it from")
    parser.add_argument("--output", metavar="FILE", help="write here instead of data/tld/")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="table")
    add_rdap_options(commands.add_parser("rdap", help=TABLES["rdap"][1]))
    args = parser.parse_args()
    # One table, or every table with its defaults.
    jobs = [(TABLES[args.table][0], args)] if args.table else [
        (update, commands.choices[table].parse_args([])) for table, (update, _) in TABLES.items()
    ]
    try:
        for update, table_args in jobs:
            update(table_args)
    except (OSError, ValueError, subprocess.CalledProcessError) as e:
        print(f"{parser.prog}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
