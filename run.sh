#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop client.
# Arguments pass through to the client (for example: ./run.sh --open ~/drawings).
# With no display, say how to run the headless demonstration instead.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  cat <<MSG
No display found. The client is a desktop program; without a display you can:
  - run the sample end to end under a virtual display and get a screenshot:
      scripts/demo-headless            (writes build/demo/*.png)
  - show a drawing in the preview with its title block marked, then make a
    template from a dragged region:
      scripts/demo-preview             (writes build/demo/preview.png)
  - parse drawings with the engine alone:
      build/bin/kovela_core parse <files or folders> -o result.xlsx [--bom]
MSG
  exit 0
fi
exec build/bin/cadkovela "$@"
