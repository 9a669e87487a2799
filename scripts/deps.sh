# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by run.sh and test.sh: installs the Debian packages that building,
# testing and running Quillamet need, when any is missing. The names are those
# of Debian 12 and of Ubuntu 22.04 and 24.04 alike, but for the one package
# that holds clang's sanitizer and libFuzzer runtimes (see below).
quillamet_packages=(
  cmake ninja-build g++ clang clang-format pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev libspng-dev liburing-dev libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev liblzma-dev libflac-dev libarchive-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-noto-cjk
  xvfb xauth x11-apps x11-utils xdotool xclip imagemagick
  # The window on a Wayland compositor: weston, headless, and Qt's Wayland platform.
  weston qt6-wayland
  desktop-file-utils shared-mime-info appstream dpkg-dev file
  # The message catalogues (msgfmt, and xgettext for their test); the sources
  # of the locales that the tests make, and the C library's own Japanese texts.
  gettext locales libc-l10n
  xorriso
  # Test only: independent readers of disc images, which the tests of the
  # generator's image layouts cross-check its images against.
  bchunk ccd2iso mdf2iso iat nrg2iso cdrdao
  # Test only: the makers of CHD files and archives from the generated images,
  # and unzip for the floor of a benchmark.
  mame-tools zip unzip p7zip-full xz-utils gzip
)

# The runtimes of the default clang (clang-N): libclang-rt-N-dev where the
# archive has it (Debian 12, Ubuntu 24.04), libclang-common-N-dev before it was
# split out (Ubuntu 22.04). Prints nothing while apt knows no package lists.
quillamet_clang_runtime() {
  local version
  version=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
  [ -n "$version" ] || return 0
  if apt-cache show "libclang-rt-$version-dev" >/dev/null 2>&1; then
    echo "libclang-rt-$version-dev"
  else
    echo "libclang-common-$version-dev"
  fi
}

quillamet_missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

quillamet_install_deps() {
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      local missing
      missing=$(quillamet_missing_packages "${quillamet_packages[@]}" $(quillamet_clang_runtime) | paste -sd ' ')
      [ -z "$missing" ] && return 0
      echo "Missing packages: $missing" >&2
      echo "Install them as root (apt-get install $missing), or run this script as root." >&2
      return 1
    fi
    as_root=(sudo)
  fi
  local runtime
  runtime=$(quillamet_clang_runtime)
  if [ -z "$runtime" ]; then
    "${as_root[@]}" apt-get update -qq
    runtime=$(quillamet_clang_runtime)
  fi
  local missing=()
  mapfile -t missing < <(quillamet_missing_packages "${quillamet_packages[@]}" $runtime)
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
