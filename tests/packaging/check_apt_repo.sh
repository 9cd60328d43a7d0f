#!/usr/bin/env bash
# The flat apt repository make-apt-repo writes, read by apt itself: two versions
# of a small package in one folder, apt (with a configuration of its own, the
# machine's sources untouched) finds both and takes the newer as its candidate.
#
#   check_apt_repo.sh MAKE_APT_REPO
set -euo pipefail
make=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo
mkdir -p "$repo"

for v in 1.2.0 1.3.0; do
  tree=$work/tree-$v
  mkdir -p "$tree/DEBIAN" "$tree/usr/share/doc/cadkovela"
  printf 'version %s\n' "$v" >"$tree/usr/share/doc/cadkovela/VERSION"
  cat >"$tree/DEBIAN/control" <<CONTROL
Package: cadkovela
Version: $v
Architecture: all
Maintainer: CADKovela developers <dev@cadkovela.invalid>
Description: test package
 A package of the repository test.
CONTROL
  dpkg-deb --root-owner-group -b "$tree" "$repo/cadkovela_${v}_all.deb" >/dev/null
done
"$make" "$repo" >/dev/null

for f in Packages Packages.gz Release; do [ -s "$repo/$f" ] || { echo "no $f" >&2; exit 1; }; done
grep -q '^SHA256:' "$repo/Release" || { echo "Release lists no SHA256 sums" >&2; exit 1; }

mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/etc/preferences.d" "$work/apt/etc/apt.conf.d"
echo "deb [trusted=yes] file://$repo ./" >"$work/apt/sources.list"
: >"$work/apt/status"
opts=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
      -o Dir::Etc::Parts="$work/apt/etc/apt.conf.d" -o Dir::Etc::PreferencesParts="$work/apt/etc/preferences.d"
      -o Dir::State::Lists="$work/apt/lists" -o Dir::State::status="$work/apt/status"
      -o Dir::Cache="$work/apt/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
apt-get "${opts[@]}" update -qq >/dev/null
candidate=$(apt-cache "${opts[@]}" policy cadkovela | sed -n 's/^ *Candidate: //p')
[ "$candidate" = "1.3.0" ] || { echo "apt's candidate is '$candidate', not 1.3.0" >&2; apt-cache "${opts[@]}" policy cadkovela >&2; exit 1; }
versions=$(apt-cache "${opts[@]}" madison cadkovela | wc -l)
[ "$versions" -eq 2 ] || { echo "apt sees $versions versions, not 2" >&2; exit 1; }
echo "apt repository: both versions listed, candidate $candidate"
