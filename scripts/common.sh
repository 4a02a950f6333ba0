# Shared by the scripts in this folder: installs what is missing and builds a preset. To be sourced from the root.

jobs=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$jobs}

die() {
    echo "$*" >&2
    exit 1
}

# Installs those of the given Debian packages that are missing.
need_packages() {
    local package missing=() as_root=()
    for package in "$@"; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    ((EUID == 0)) || as_root=(sudo)
    echo "Installing ${missing[*]}"
    "${as_root[@]}" apt-get update -qq &&
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
        die "Could not install these Debian packages. Please install them and try again: ${missing[*]}"
}

# Generates the given UTF-8 locales, such as de_DE.UTF-8, where they are missing.
need_locales() {
    local locale as_root=()
    ((EUID == 0)) || as_root=(sudo)
    for locale in "$@"; do
        [[ $(LC_ALL=$locale locale charmap 2>/dev/null) == UTF-8 ]] && continue
        need_packages locales
        echo "Generating the locale $locale"
        "${as_root[@]}" localedef -i "${locale%%.*}" -c -f UTF-8 "$locale" ||
            die "Could not generate the locale $locale. Please generate it and try again."
    done
}

# The locale that writes numbers with a decimal comma, in which some tests and the demo run a second time.
comma_locale=de_DE.UTF-8

# What building and running the given presets, or the "tests", takes; other words are further packages.
need_tools() {
    local word packages=(cmake ninja-build qemu-user googletest)
    for word in "$@"; do
        case $word in
            i386 | sanitize | preempt) packages+=(g++-i686-linux-gnu) ;;
            arm) packages+=(g++-arm-linux-gnueabi) ;;
            tests) packages+=(jq libxml2-utils time) ;;
            *) packages+=("$word") ;;
        esac
    done
    mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)
    need_packages "${packages[@]}"
    [[ " $* " != *" tests "* ]] || need_locales "$comma_locale"
}

configure() {
    [[ -f build/$1/build.ninja ]] || cmake --preset "$1" --log-level=WARNING >/dev/null
}

# build PRESET [TARGET]: shows its progress on a terminal, and elsewhere its output only when it fails.
build() {
    local command=(cmake --build --preset "$1" --target "${2:-all}")
    echo "Building ${2:-everything} for $1" >&2
    configure "$1"
    if [[ -t 2 ]]; then
        "${command[@]}" >&2
    elif ! "${command[@]}" >"build/$1/build.log" 2>&1; then
        grep -v '^\[[0-9]*/[0-9]*\] ' "build/$1/build.log" >&2
        die "The build for $1 failed."
    fi
}
