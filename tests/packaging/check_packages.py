#!/usr/bin/python3
"""Makes the installer's and the updater's packages from the built programs and
reads them back with independent readers (zipfile, json, hashlib, ldd):

    check_packages.py MAKE_PACKAGES BIN_DIR

The descriptions must name files that exist beside them, with their true size
and SHA-256; the engine zip must hold kovela_core at its root; the client zip
one folder that works as an application folder once unpacked anywhere.
"""
import hashlib
import json
import os
import stat
import subprocess
import sys
import tempfile
import zipfile

make, bin_dir = sys.argv[1], sys.argv[2]
problems = []


def check(ok, text):
    if not ok:
        problems.append(text)


def described_zip(description, members):
    folder = os.path.dirname(description)
    with open(description, encoding="utf-8") as f:
        info = json.load(f)
    check(set(members) <= set(info), f"{description}: members {sorted(info)}")
    check(info.get("version") == "9.8.7", f"{description}: version {info.get('version')!r}")
    url = info.get("url", "")
    check("/" not in url and url.endswith(".zip"), f"{description}: url {url!r} is not a file beside it")
    path = os.path.join(folder, url)
    data = open(path, "rb").read()
    check(info.get("size") == len(data), f"{description}: size {info.get('size')} but the file has {len(data)}")
    check(info.get("sha256") == hashlib.sha256(data).hexdigest(), f"{description}: sha256 differs")
    return info, path


with tempfile.TemporaryDirectory() as out:
    notes = os.path.join(out, "notes.txt")
    with open(notes, "w", encoding="utf-8") as f:
        f.write("第一行 \"引号\"\n第二行\n")
    subprocess.run([make, "--bin", bin_dir, "--out", out, "--version", "9.8.7", "--notes", notes, "--force"],
                   check=True, stdout=subprocess.DEVNULL)

    _, engine_zip = described_zip(os.path.join(out, "engine", "kovela_engine_manifest.json"),
                                  ["version", "url", "size", "sha256"])
    with zipfile.ZipFile(engine_zip) as z:
        names = z.namelist()
        check("kovela_core" in names and all(n == "kovela_core" or n.startswith("workers/") for n in names),
              f"engine zip holds {names}")
        mode = z.getinfo("kovela_core").external_attr >> 16
        check(mode & stat.S_IXUSR, "kovela_core is not executable in the engine zip")

    update, client_zip = described_zip(os.path.join(out, "client", "kovela_update.json"),
                                       ["version", "url", "size", "sha256", "changelog", "force"])
    check(update.get("changelog") == "第一行 \"引号\"\n第二行", f"changelog {update.get('changelog')!r}")
    check(update.get("force") is True, f"force {update.get('force')!r}")
    unpacked = os.path.join(out, "unpacked")
    with zipfile.ZipFile(client_zip) as z:
        tops = {n.split("/")[0] for n in z.namelist()}
        check(tops == {"cadkovela-9.8.7"}, f"client zip top level {sorted(tops)}")
        z.extractall(unpacked)
    app = os.path.join(unpacked, "cadkovela-9.8.7")
    check(open(os.path.join(app, "VERSION")).read() == "9.8.7\n", "VERSION file")
    exe = os.path.join(app, "cadkovela")
    os.chmod(exe, 0o755)
    # Unpacked anywhere, the client finds its library beside itself.
    ldd = subprocess.run(["ldd", exe], capture_output=True, text=True).stdout
    lib_lines = [l for l in ldd.splitlines() if "libkovela_client.so" in l]
    check(lib_lines and os.path.join(app, "libkovela_client.so") in lib_lines[0],
          f"cadkovela does not load its library from its own folder: {lib_lines}")

for p in problems:
    print("FAIL:", p)
sys.exit(1 if problems else 0)
