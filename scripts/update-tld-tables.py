#!/usr/bin/env python3
"""Regenerates the per-TLD tables under data/tld/ from public registry data.

Tables (choose with --table; all of them by default):

  whois   data/tld/whois-servers.tsv: the WHOIS server of every TLD that has one,
          with the query form it needs.
  rdap    data/tld/rdap-dns.json: IANA's RDAP bootstrap registry for domains
          (RFC 9224). Online it is downloaded as it is from
          https://data.iana.org/rdap/dns.json. Offline, --zonedb DIR builds it
          in the same format from the zonedb copy (metadata/TLD.json, field
          rdapURLs, which zonedb takes nightly from that same IANA file).

Where the facts come from:

  * The list of TLDs and each TLD's WHOIS server as IANA's root zone database
    names it (its "whois:" field). Online, the list is IANA's
    tlds-alpha-by-domain.txt and each TLD's field is asked of whois.iana.org
    (port 43), politely paced. Offline (--zonedb DIR), both come from a copy of
    the public zone database zonedb (a checkout or a bare git directory): its
    metadata/TLD.json files keep IANA's field as "whoisServer", plus a few
    servers from other public lists, and the TLDs IANA has since retired.
  * The TLDs of the Public Suffix List's ICANN section, when Debian's
    `publicsuffix` package is installed, so that every TLD a user's system
    knows is looked at.
  * Debian's `whois` client: `whois --verbose example.TLD` prints the server it
    chose ("Using server X.") and the line it would send ("Query string: ...")
    before it connects. It runs here with a small preloaded library whose
    getaddrinfo always fails, so it never reaches the network.

How a server is chosen when the sources differ (every difference is printed):

  1. an entry of EXCEPTIONS below (each with its reason) wins;
  2. else the server IANA named when asked online;
  3. else Debian's choice: its maintainers check the servers they list and keep
     the list current, while the zonedb copy keeps the server it first recorded
     for a TLD (several ccTLD registries have moved since);
  4. else the zonedb copy's server.

A TLD is listed when any source names a server for it, even when the other says
it has none: IANA's answer is also what the program would be told at run time.

The query form is Debian's when it asks the chosen server (its client tag
"-V Md<version>" left out: it names Debian's program), "domain {name}" for
Verisign's servers, else the plain name.

Usage:
  python3 scripts/update-tld-tables.py                       # online
  python3 scripts/update-tld-tables.py --zonedb ~/src/zonedb  # offline
  python3 scripts/update-tld-tables.py --table rdap            # one table
"""

from __future__ import annotations

import argparse
import concurrent.futures
import datetime
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DATA_DIR = ROOT / "data" / "tld"

IANA_TLD_LIST = "https://data.iana.org/TLD/tlds-alpha-by-domain.txt"
IANA_WHOIS = ("whois.iana.org", 43)
IANA_RDAP_URL = "https://data.iana.org/rdap/dns.json"
PSL_FILE = Path("/usr/share/publicsuffix/public_suffix_list.dat")

# Deliberate choices against the rule above: TLD -> (server, reason). A server of
# "" leaves the TLD out of the table.
EXCEPTIONS: dict[str, tuple[str, str]] = {}

VERISIGN_HOSTS = {"whois.verisign-grs.com", "ccwhois.verisign-grs.com", "tvwhois.verisign-grs.com"}

TLD_RE = re.compile(r"^(?:[a-z0-9]+|xn--[a-z0-9-]+)$")
HOST_RE = re.compile(r"^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+$")
QUERY_RE = re.compile(r"^[A-Za-z0-9 ,=./:_-]*\{name\}[A-Za-z0-9 ,=./:_-]*$")


def warn(text: str) -> None:
    print(text, file=sys.stderr)


# ---- Names ---------------------------------------------------------------------------


def ascii_label(label: str) -> str:
    """A TLD or host in its ASCII (xn--) form, lower case."""
    label = label.strip().rstrip(".").lower()
    if label.isascii():
        return label
    return ".".join(part if part.isascii() else "xn--" + part.encode("punycode").decode()
                    for part in label.split("."))


def host_or_empty(value: str | None) -> str:
    if not value:
        return ""
    host = ascii_label(value.split()[0])
    return host if HOST_RE.match(host) else ""


# ---- TLD lists -----------------------------------------------------------------------


def psl_tlds() -> set[str]:
    """The TLDs of the Public Suffix List's ICANN section, when the list is installed."""
    if not PSL_FILE.exists():
        warn(f"note: {PSL_FILE} not found (Debian package publicsuffix); its TLDs are not added")
        return set()
    tlds, icann = set(), False
    for line in PSL_FILE.read_text(encoding="utf-8").splitlines():
        if "===BEGIN ICANN DOMAINS===" in line:
            icann = True
        elif "===END ICANN DOMAINS===" in line:
            icann = False
        line = line.strip()
        if not icann or not line or line.startswith("//"):
            continue
        suffix = line.split()[0].lstrip("!*.")
        if "." not in suffix:
            tlds.add(ascii_label(suffix))
    return tlds


def iana_tld_list() -> set[str]:
    with urllib.request.urlopen(IANA_TLD_LIST, timeout=30) as reply:
        text = reply.read().decode("ascii")
    return {line.strip().lower() for line in text.splitlines()
            if line.strip() and not line.startswith("#")}


# ---- IANA's whois field ----------------------------------------------------------------


def parse_iana_reply(text: str) -> str:
    """The server named by a reply of whois.iana.org ("refer:" before "whois:")."""
    fields: dict[str, str] = {}
    for line in text.splitlines():
        key, sep, value = line.partition(":")
        if sep and value.strip():
            fields.setdefault(key.strip().lower(), value.strip())
    return host_or_empty(fields.get("refer") or fields.get("whois"))


def ask_iana(tld: str, timeout: float = 15.0) -> str:
    with socket.create_connection(IANA_WHOIS, timeout=timeout) as sock:
        sock.sendall(tld.encode("ascii") + b"\r\n")
        chunks = []
        while chunk := sock.recv(65536):
            chunks.append(chunk)
    return parse_iana_reply(b"".join(chunks).decode("utf-8", "replace"))


def iana_servers_online(tlds: set[str], pace: float) -> dict[str, str]:
    servers = {}
    for i, tld in enumerate(sorted(tlds)):
        if i:
            time.sleep(pace)  # whois.iana.org limits how often one address may ask
        for attempt in range(3):
            try:
                servers[tld] = ask_iana(tld)
                break
            except OSError as e:
                warn(f"whois.iana.org about .{tld}: {e}")
                time.sleep(pace * (attempt + 2))
        else:
            sys.exit(f"whois.iana.org did not answer about .{tld}; try again later")
    return servers


class Zonedb:
    """The TLD metadata of a zonedb copy: a checkout, or a bare git directory."""

    def __init__(self, where: Path):
        self.where = where
        self.records: dict[str, dict] = {}
        if (where / "metadata").is_dir():
            for path in (where / "metadata").glob("*.json"):
                self._add(path.read_bytes())
            self.revision = "checkout " + str(where)
            self.published = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        else:
            self._read_git()
        if not self.records:
            sys.exit(f"no zonedb metadata found in {where}")

    def _git(self, *args: str, data: bytes | None = None) -> bytes:
        return subprocess.run(["git", "--git-dir", str(self.where), *args], input=data,
                              capture_output=True, check=True).stdout

    def _read_git(self) -> None:
        names = self._git("ls-tree", "--name-only", "HEAD", "metadata/").decode().split()
        wanted = [n for n in names if n.count(".") == 1]  # metadata/TLD.json
        blob = self._git("cat-file", "--batch",
                         data="".join(f"HEAD:{n}\n" for n in wanted).encode())
        pos = 0
        while pos < len(blob):
            end = blob.index(b"\n", pos)
            size = int(blob[pos:end].split()[2])
            self._add(blob[end + 1:end + 1 + size])
            pos = end + 1 + size + 1
        self.revision = self._git("log", "-1", "--format=%h of %cs").decode().strip()
        stamp = int(self._git("log", "-1", "--format=%ct").decode())
        self.published = datetime.datetime.fromtimestamp(stamp, datetime.timezone.utc).strftime(
            "%Y-%m-%dT%H:%M:%SZ")

    def _add(self, data: bytes) -> None:
        record = json.loads(data)
        name = record.get("domainPunycode") or record["domain"]
        if "." not in name:
            self.records[ascii_label(name)] = record

    def tlds(self) -> set[str]:
        return set(self.records)

    def servers(self) -> dict[str, str]:
        return {tld: host_or_empty(r.get("whoisServer")) for tld, r in self.records.items()}


# ---- Debian's whois -------------------------------------------------------------------

SHIM_SOURCE = r"""
#include <netdb.h>
int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                struct addrinfo **res) {
    (void)node; (void)service; (void)hints; (void)res;
    return EAI_NONAME;
}
"""


class DebianWhois:
    """Debian's whois client, run so that it cannot connect anywhere."""

    def __init__(self, workdir: Path):
        self.whois = shutil.which("whois")
        if not self.whois:
            sys.exit("Debian's whois client is needed (package whois)")
        compiler = shutil.which("cc") or shutil.which("gcc")
        if not compiler:
            sys.exit("a C compiler is needed to build the resolver stub for whois")
        source = workdir / "no_resolve.c"
        source.write_text(SHIM_SOURCE)
        self.shim = workdir / "no_resolve.so"
        subprocess.run([compiler, "-shared", "-fPIC", "-o", str(self.shim), str(source)],
                       check=True)
        version = subprocess.run([self.whois, "--version"], capture_output=True, text=True)
        found = re.search(r"\d+(\.\d+)+", version.stdout + version.stderr)
        self.version = "whois " + (found.group(0) if found else "(unknown version)")

    def choice(self, tld: str) -> tuple[str, str | None]:
        """(server, query template or None when it prints none); ("", None) for none."""
        name = "example." + tld
        env = dict(os.environ, LD_PRELOAD=str(self.shim))
        out = subprocess.run([self.whois, "--verbose", name], capture_output=True, text=True,
                             env=env, timeout=30).stdout
        server = re.search(r"^Using server (\S+?)\.?$", out, re.M)
        query = re.search(r'^Query string: "(.*)"$', out, re.M)
        if not server:
            return "", None
        template = None
        if query:
            template = re.sub(r"^-V Md\S+ ", "", query.group(1)).replace(name, "{name}")
        return ascii_label(server.group(1)), template

    def choices(self, tlds: set[str]) -> dict[str, tuple[str, str | None]]:
        with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
            return dict(zip(sorted(tlds), pool.map(self.choice, sorted(tlds))))


# ---- The WHOIS table -------------------------------------------------------------------


def choose_server(tld: str, iana: str, debian: str, snapshot: str) -> str:
    if tld in EXCEPTIONS:
        return EXCEPTIONS[tld][0]
    return iana or debian or snapshot


def query_template(server: str, debian_server: str, debian_query: str | None) -> str:
    if server in VERISIGN_HOSTS:
        return "domain {name}"
    if server == debian_server and debian_query and QUERY_RE.match(debian_query):
        return debian_query
    return "{name}"


def whois_table(args: argparse.Namespace, workdir: Path) -> tuple[list[str], list[str]]:
    """The TSV lines of data/tld/whois-servers.tsv, and the differences found."""
    tlds = psl_tlds()
    iana: dict[str, str] = {}
    snapshot: dict[str, str] = {}
    sources = []
    if args.zonedb:
        zonedb = Zonedb(Path(args.zonedb).expanduser())
        tlds |= zonedb.tlds()
        snapshot = zonedb.servers()
        sources.append(f"zonedb {zonedb.revision} (IANA's whois field, offline copy)")
    else:
        listed = iana_tld_list()
        tlds |= listed
        iana = iana_servers_online(listed, args.pace)
        sources.append(f"whois.iana.org, asked {datetime.date.today().isoformat()}")
    tlds = {t for t in tlds if TLD_RE.match(t)}
    debian = DebianWhois(workdir)
    sources.append(f"Debian's {debian.version}")
    chosen = debian.choices(tlds)

    iana_name = "zonedb" if args.zonedb else "IANA"
    rows, differences, debian_only = [], [], []
    for tld in sorted(tlds):
        iana_server = iana.get(tld, "") or snapshot.get(tld, "")
        debian_server, debian_query = chosen[tld]
        server = choose_server(tld, iana.get(tld, ""), debian_server, snapshot.get(tld, ""))
        if iana_server and debian_server and iana_server != debian_server:
            reason = EXCEPTIONS.get(tld, ("", "by the rule"))[1]
            differences.append(f".{tld}: {iana_name} {iana_server}, Debian {debian_server}"
                               f" -> {server or 'none'} ({reason})")
        elif iana_server and not debian_server:
            differences.append(f".{tld}: only {iana_name} names a server: {iana_server}")
        elif debian_server and not iana_server:
            debian_only.append(tld)
        if not server:
            continue
        if not HOST_RE.match(server):
            sys.exit(f".{tld}: '{server}' is not a host name")
        rows.append(f"{tld}\t{server}\t{query_template(server, debian_server, debian_query)}")

    if debian_only:
        differences.append(f"{len(debian_only)} TLDs have a server from Debian's whois only")
    header = [
        "# WHOIS servers of the top-level domains: TLD <tab> server <tab> query.",
        "# In the query, {name} stands for the name asked about (ASCII, xn-- form).",
        "# Generated by scripts/update-tld-tables.py from IANA's root zone database",
        "# (its whois: field), cross-checked with Debian's whois client; the script",
        "# says which source wins where they differ. Regenerate with",
        "#   python3 scripts/update-tld-tables.py --table whois             (online)",
        "#   python3 scripts/update-tld-tables.py --table whois --zonedb DIR (offline)",
        "# Sources: " + "; ".join(sources) + ".",
    ]
    return header + rows, differences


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


def rdap_registry_from_zonedb(zonedb: Zonedb) -> dict:
    groups: dict[tuple, list[str]] = {}  # base URLs -> TLDs, in the order first met
    for tld, record in sorted(zonedb.records.items()):
        urls = record.get("rdapURLs") or []
        if urls:
            groups.setdefault(tuple(urls), []).append(tld)
    publication = zonedb.published
    services = sorted(([sorted(tlds), list(urls)] for urls, tlds in groups.items()),
                      key=lambda s: s[0][0])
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


def rdap_table(args: argparse.Namespace, workdir: Path) -> tuple[str, list[str]]:
    """The text of data/tld/rdap-dns.json, and what there is to say about it."""
    if args.zonedb:
        data = rdap_registry_from_zonedb(Zonedb(Path(args.zonedb).expanduser()))
        text = json.dumps(data, indent=2, ensure_ascii=False) + "\n"
    else:
        request = urllib.request.Request(IANA_RDAP_URL, headers={"Accept": "application/json"})
        with urllib.request.urlopen(request, timeout=60) as reply:
            text = reply.read().decode("utf-8")
        data = json.loads(text)
    count = check_rdap_registry(data)
    return text, [f"{count} TLDs in {len(data['services'])} services, "
                  f"published {data.get('publication', '?')}"]


def whois_text(args: argparse.Namespace, workdir: Path) -> tuple[str, list[str]]:
    lines, differences = whois_table(args, workdir)
    return "\n".join(lines) + "\n", differences


# Each table: its file, and the function that builds its text.
TABLES = {
    "whois": (DATA_DIR / "whois-servers.tsv", whois_text),
    "rdap": (DATA_DIR / "rdap-dns.json", rdap_table),
}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--table", choices=sorted(TABLES), action="append",
                        help="the table to regenerate (repeatable; default: all)")
    parser.add_argument("--zonedb", metavar="DIR",
                        help="take IANA's fields from a zonedb checkout or bare git dir (offline)")
    parser.add_argument("--pace", type=float, default=2.0, metavar="SECONDS",
                        help="pause between two questions to whois.iana.org (default 2)")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; exit 1 when a table would change")
    args = parser.parse_args()

    changed = False
    with tempfile.TemporaryDirectory() as tmp:
        for name in args.table or sorted(TABLES):
            path, build = TABLES[name]
            try:
                text, differences = build(args, Path(tmp))
            except (OSError, ValueError, subprocess.CalledProcessError) as e:
                print(f"{parser.prog}: {name}: {e}", file=sys.stderr)
                return 1
            for line in differences:
                print(f"{name}: {line}")
            old = path.read_text(encoding="utf-8") if path.exists() else ""
            body = lambda t: [l for l in t.splitlines() if not l.startswith("#")]
            if body(old) == body(text):
                print(f"{name}: {path.relative_to(ROOT)} unchanged")
                continue
            changed = True
            if args.check:
                print(f"{name}: {path.relative_to(ROOT)} would change")
                continue
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
            print(f"{name}: wrote {path.relative_to(ROOT)}")
    return 1 if (changed and args.check) else 0


if __name__ == "__main__":
    sys.exit(main())
