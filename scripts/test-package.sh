#!/usr/bin/env bash
# Checks the Debian package as a user gets it:
#   scripts/test-package.sh DEB RELEASE_BUILD_DIR TEST_BUILD_DIR
# DEB is the package, RELEASE_BUILD_DIR the build it came from (its run
# folder is what must be shipped), TEST_BUILD_DIR a build with the tests
# (its tst_e2e starts the unpacked package's window under Xvfb).
# Prints one PASS, FAIL or SKIP line a check; exits 1 if any check failed.
# As root it also installs the package for real with apt-get and removes it
# again, whatever happens in between.

set -uo pipefail

if [ $# -ne 3 ] || [ "${1-}" = --help ]; then
    echo "usage: $0 DEB RELEASE_BUILD_DIR TEST_BUILD_DIR" >&2
    exit 2
fi
deb=$(readlink -f "$1")
release=$(readlink -f "$2")
tests=$(readlink -f "$3")
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ -f "$deb" ] || { echo "$0: $1: no such package" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tesvalun-package.XXXXXX")
installed_here=0
cleanup() {
    if [ "$installed_here" -eq 1 ]; then
        echo "Removing the installed package"
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 tesvalun >"$scratch/purge.log" 2>&1 ||
            cat "$scratch/purge.log" >&2
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0
pass() { printf 'PASS: %s\n' "$1"; }
fail() { printf 'FAIL: %s\n' "$1"; [ $# -gt 1 ] && printf '%s\n' "$2" | sed 's/^/    /'; failures=$((failures + 1)); }
skip() { printf 'SKIP: %s (%s)\n' "$1" "$2"; }
# check NAME COMMAND...: PASS when the command succeeds; its output is shown
# on failure.
check() {
    local name=$1; shift
    local out
    if out=$("$@" 2>&1); then pass "$name"; else fail "$name" "$out"; fi
}

deb_name=$(basename "$deb")
version=$(dpkg-deb --field "$deb" Version)
arch=$(dpkg-deb --field "$deb" Architecture)

# ---- The package's control data ------------------------------------------
control_fields() {
    [ "$deb_name" = "tesvalun_${version}_${arch}.deb" ] || { echo "file name $deb_name"; return 1; }
    [ "$arch" = "$(dpkg --print-architecture)" ] || { echo "architecture $arch"; return 1; }
    [ "$(dpkg-deb --field "$deb" Package)" = tesvalun ] || return 1
    grep -q "^project(Tesvalun VERSION $version " "$src/CMakeLists.txt" || { echo "version $version"; return 1; }
    local depends recommends
    depends=$(dpkg-deb --field "$deb" Depends)
    recommends=$(dpkg-deb --field "$deb" Recommends)
    echo "Depends: $depends"
    for p in fonts-dejavu-core qttranslations5-l10n hunspell-es hunspell-en-us libhunspell-1.7-0 libc6 \
        libqt5core5a libqt5gui5 libqt5widgets5 libqt5printsupport5 libqt5sql5 libqt5sql5-sqlite libqt5sql5-psql; do
        printf '%s\n' "$depends" | grep -Eq "(^|, )$p( |,|$)" || { echo "no dependency on $p"; return 1; }
    done
    # Nothing that only building or testing needs.
    if printf '%s\n' "$depends" | grep -Eq -- '-dev\b|cmake|ninja|xvfb|openbox|poppler|lintian|clang'; then
        echo "a build or test tool among the dependencies"; return 1
    fi
    [ "$recommends" = "cups, printer-driver-cups-pdf, xdg-utils, evince | pdf-viewer" ] ||
        { echo "Recommends: $recommends"; return 1; }
    [ -n "$(dpkg-deb --field "$deb" Maintainer)" ] && [ -n "$(dpkg-deb --field "$deb" Section)" ]
}
check "control fields: name, version, dependencies from the binaries, the fonts, Qt's translations and the dictionaries, recommends" control_fields
dpkg-deb --info "$deb" | sed 's/^/    /'

# ---- What it holds -------------------------------------------------------
dpkg-deb --contents "$deb" > "$scratch/contents"
expected_files() {
    cat <<EOF
./usr/bin/tesvalun
./usr/bin/tesvalun-start
./usr/libexec/tesvalun/tesvalun
./usr/share/applications/tesvalun.desktop
./usr/share/applications/tesvalun-pedidos.desktop
./usr/share/doc/tesvalun/changelog.gz
./usr/share/doc/tesvalun/copyright
./usr/share/icons/hicolor/48x48/apps/tesvalun.png
./usr/share/icons/hicolor/64x64/apps/tesvalun.png
./usr/share/icons/hicolor/128x128/apps/tesvalun.png
./usr/share/icons/hicolor/256x256/apps/tesvalun.png
./usr/share/icons/hicolor/512x512/apps/tesvalun.png
./usr/share/lintian/overrides/tesvalun
./usr/share/man/man1/tesvalun.1.gz
./usr/share/man/man1/tesvalun-start.1.gz
./usr/share/metainfo/example.tesvalun.tesvalun.metainfo.xml
EOF
    echo ./usr/bin/tesvalun-batch
    echo ./usr/share/man/man1/tesvalun-batch.1.gz
    echo ./usr/bin/tesvalun-pedidos
    echo ./usr/share/man/man1/tesvalun-pedidos.1.gz
    # The shipped data is exactly the working folder the build prepares.
    (cd "$release/run" && find . -type f ! -name .folders ! -name app.cnf) | sed 's|^\./|./usr/share/tesvalun/|'
}
contents_listed() {
    awk '$1 !~ /^d/ { print $6 }' "$scratch/contents" | sort > "$scratch/files"
    expected_files | sort > "$scratch/expected"
    diff -u "$scratch/expected" "$scratch/files" || return 1
    # Owned by root, under /usr, permissions as installed by any package.
    awk '$2 != "root/root" || $6 !~ /^\.\/usr\// { print; bad = 1 } END { exit bad }' "$scratch/contents" || return 1
    awk '$1 ~ /^-/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" { print; bad = 1 }
         $1 ~ /^d/ && $1 != "drwxr-xr-x" { print; bad = 1 } END { exit bad }' "$scratch/contents" || return 1
    awk '$1 ~ /^-rwx/ && $6 !~ /^\.\/usr\/(bin|libexec\/tesvalun)\// { print "executable outside bin:", $6; bad = 1 }
         END { exit bad }' "$scratch/contents" || return 1
    # What is typed is the launcher; its older name links to it.
    grep -Eq '^l.* \./usr/bin/tesvalun-start -> tesvalun$' "$scratch/contents" || { echo "tesvalun-start is no link"; return 1; }
}
check "dpkg-deb --contents: the launcher as tesvalun and tesvalun-start, the window program in libexec, the batch command, shipped data, icons, desktop entry, metainfo, man pages, copyright; nothing else" contents_listed

root=$scratch/root
mkdir -p "$root" && dpkg-deb -x "$deb" "$root"
no_build_tree() {
    local f bad=0
    for f in "$root"/usr/bin/* "$root"/usr/libexec/tesvalun/*; do
        if file -b "$f" | grep -q ELF; then
            file -b "$f" | grep -q ', stripped' || { echo "$f is not stripped"; bad=1; }
        fi
        # Neither the source nor the build folder is named inside.
        if grep -a -q -F -e "$src" -e "$release" "$f"; then echo "$f names the build tree"; bad=1; fi
    done
    grep -r -l -F -e "$src" -e "$release" "$root/usr/share" && bad=1
    return $bad
}
check "binaries stripped, no path of the source or build tree in any file" no_build_tree

if command -v lintian >/dev/null; then
    # Warnings and notes are listed, errors fail.
    lintian --fail-on error -I "$deb" > "$scratch/lintian" 2>&1
    rc=$?
    if [ "$rc" -eq 0 ]; then pass "lintian: no errors"; else fail "lintian: no errors"; fi
    grep -v 'running with root privileges' "$scratch/lintian" | sed 's/^/    lintian: /'
else
    fail "lintian: no errors" "lintian is not installed (scripts/lib.sh installs it)"
fi

check "desktop-file-validate on the installed entries" \
    desktop-file-validate "$root/usr/share/applications/tesvalun.desktop" \
    "$root/usr/share/applications/tesvalun-pedidos.desktop"
check "appstreamcli validate on the installed metainfo" \
    appstreamcli validate --no-net "$root/usr/share/metainfo/example.tesvalun.tesvalun.metainfo.xml"

icons_sized() {
    local size header
    for size in 48 64 128 256 512; do
        # PNG signature, then IHDR: width and height as 4 big-endian bytes.
        header=$(od -An -tx1 -N24 "$root/usr/share/icons/hicolor/${size}x${size}/apps/tesvalun.png" | tr -d ' \n')
        [ "${header:32:16}" = "$(printf '%08x%08x' "$size" "$size")" ] || { echo "${size}x${size}: $header"; return 1; }
    done
}
check "icons: PNGs of 48, 64, 128, 256 and 512 px" icons_sized

man_pages() {
    local page warnings
    for page in "$root"/usr/share/man/man1/*.1.gz; do
        [ -L "$page" ] && continue
        gzip -t "$page" || return 1
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || { echo "$page: $warnings"; return 1; }
        LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '^NAME' || { echo "$page: no NAME"; return 1; }
    done
    [ "$(readlink "$root/usr/share/man/man1/tesvalun-start.1.gz")" = tesvalun.1.gz ]
}
check "man pages: compressed, render without warnings" man_pages

# ---- Running from the unpacked package -----------------------------------
batch_renders() {
    local out=$scratch/batch
    mkdir -p "$out" && cp -R "$root/usr/share/tesvalun/." "$out/work" || return 1
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$out" \
        "$root/usr/bin/tesvalun-batch" -q -d "$out/work" -o "$out/muestra.pdf" \
        "$out/work/proyectos/bodas-de-oro.prj" || return 1
    pdfinfo "$out/muestra.pdf" | grep -Eq '^Pages: +1$' || { pdfinfo "$out/muestra.pdf"; return 1; }
    pdftotext "$out/muestra.pdf" - | grep -qi 'felices bodas de oro' || { pdftotext "$out/muestra.pdf" -; return 1; }
    "$root/usr/bin/tesvalun-batch" --version | grep -q "$version"
}
check "tesvalun-batch renders the sample project to a PDF with no display" batch_renders

orders_opens_its_book() {
    local out=$scratch/orders rc
    mkdir -p "$out" && cp -R "$root/usr/share/tesvalun/." "$out/work" || return 1
    "$root/usr/bin/tesvalun-pedidos" --version | grep -q "$version" || return 1
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$out" "$root/usr/bin/tesvalun-pedidos" --help | grep -q pedidos.sqlite || return 1
    # Still running when stopped, its book made in the working folder.
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$out" QT_QPA_PLATFORM=offscreen \
        timeout 10 "$root/usr/bin/tesvalun-pedidos" -d "$out/work" >"$out/log" 2>&1
    rc=$?
    [ "$rc" -eq 124 ] || { echo "exit $rc"; cat "$out/log"; return 1; }
    [ -s "$out/work/pedidos.sqlite" ]
}
check "tesvalun-pedidos starts on the unpacked package's working folder and makes its book" orders_opens_its_book

screenshot_made() {
    local png=$release/packaging/muestra.png header
    header=$(od -An -tx1 -N16 "$png" | tr -d ' \n') || return 1
    [ "$header" = 89504e470d0a1a0a0000000d49484452 ] || { echo "$png: not a PNG"; return 1; }
    grep -q "<image type=\"source\">https://.*/muestra.png</image>" \
        "$root/usr/share/metainfo/example.tesvalun.tesvalun.metainfo.xml"
}
check "the build drew the screenshot the metadata names" screenshot_made

# The launcher's rules for the working folder, with a stand-in for the window
# program that records where it was started; paths with spaces throughout.
stub_root="$scratch/launcher root"
cp -a "$root" "$stub_root"
cat > "$stub_root/usr/libexec/tesvalun/tesvalun" <<'EOF'
#!/bin/sh
pwd > "$TESVALUN_STUB_LOG"
exit 7
EOF
chmod 755 "$stub_root/usr/libexec/tesvalun/tesvalun"
stub_shipped="$stub_root/usr/share/tesvalun"
launch() { # DATA_HOME [env...]: starts the launcher with XDG_DATA_HOME
    local data=$1; shift
    env HOME="$scratch/home" XDG_DATA_HOME="$data" TESVALUN_STUB_LOG="$scratch/stub.log" "$@" \
        "$stub_root/usr/bin/tesvalun-start"
}
same() { cmp -s "$1" "$2" || { echo "$1 differs from $2"; return 1; }; }

launcher_seeds() {
    local data="$scratch/data one" rc=0
    launch "$data" || rc=$?
    [ "$rc" -eq 7 ] || { echo "exit status $rc, not the program's 7"; return 1; }
    [ "$(cat "$scratch/stub.log")" = "$data/tesvalun" ] || { echo "started in $(cat "$scratch/stub.log")"; return 1; }
    (cd "$stub_shipped" && find . -type f | sort) > "$scratch/shipped.list"
    (cd "$data/tesvalun" && find . -type f ! -name .tesvalun-shipped | sort) > "$scratch/seeded.list"
    diff -u "$scratch/shipped.list" "$scratch/seeded.list" || return 1
    while IFS= read -r f; do same "$stub_shipped/$f" "$data/tesvalun/$f" || return 1; done < "$scratch/shipped.list"
    # Without XDG_DATA_HOME, or with a relative one, the home's data folder.
    rm -f "$scratch/stub.log"
    launch "" || [ $? -eq 7 ] || return 1
    [ "$(cat "$scratch/stub.log")" = "$scratch/home/.local/share/tesvalun" ] || return 1
    launch "relative/data" || [ $? -eq 7 ] || return 1
    [ "$(cat "$scratch/stub.log")" = "$scratch/home/.local/share/tesvalun" ] || return 1
    [ ! -e relative ] || return 1
    # Typed as tesvalun in a terminal, from anywhere: the same.
    rm -f "$scratch/stub.log"
    mkdir -p "$scratch/elsewhere" || return 1
    (cd "$scratch/elsewhere" && env -u XDG_DATA_HOME HOME="$scratch/home" TESVALUN_STUB_LOG="$scratch/stub.log" \
        "$stub_root/usr/bin/tesvalun") || [ $? -eq 7 ] || return 1
    [ "$(cat "$scratch/stub.log")" = "$scratch/home/.local/share/tesvalun" ] ||
        { echo "tesvalun ran in $(cat "$scratch/stub.log")"; return 1; }
    [ -z "$(ls -A "$scratch/elsewhere")" ]
}
check "launcher (tesvalun, tesvalun-start): seeds \$XDG_DATA_HOME/tesvalun (or ~/.local/share/tesvalun) and starts the program there" launcher_seeds

launcher_updates() {
    local data="$scratch/data two" work="$scratch/data two/tesvalun"
    # This package ships an app.cnf; the user gets it once.
    printf '{"MaxDriver": 1000}\n' > "$stub_shipped/app.cnf"
    launch "$data" || [ $? -eq 7 ] || return 1
    # The user changes a sample project, adds one of their own, deletes a
    # sample picture, and leaves the rest as shipped.
    printf '{"Texto1": "Mine"}\n' > "$work/proyectos/bodas-de-oro.prj"
    printf '{"Texto1": "Own"}\n' > "$work/proyectos/mio.prj"
    rm "$work/imagenes/rosa.png"
    # A newer package changes all of those, the settings and a language
    # file, and brings a new sample.
    printf '{"MaxDriver": 500}\n' > "$stub_shipped/app.cnf"
    printf '{"Texto1": "New sample"}\n' > "$stub_shipped/proyectos/bodas-de-oro.prj"
    printf '{"Texto1": "Not the user one"}\n' > "$stub_shipped/proyectos/mio2.prj"
    printf '\n' >> "$stub_shipped/es.lng"
    mkdir -p "$stub_shipped/nuevo folder" && printf 'x\n' > "$stub_shipped/nuevo folder/a file.txt"
    launch "$data" || [ $? -eq 7 ] || return 1
    [ "$(cat "$work/app.cnf")" = '{"MaxDriver": 1000}' ] || { echo "app.cnf replaced"; return 1; }
    [ "$(cat "$work/proyectos/bodas-de-oro.prj")" = '{"Texto1": "Mine"}' ] || { echo "changed sample replaced"; return 1; }
    [ "$(cat "$work/proyectos/mio.prj")" = '{"Texto1": "Own"}' ] || { echo "own project touched"; return 1; }
    same "$stub_shipped/es.lng" "$work/es.lng" || { echo "unchanged language file not refreshed"; return 1; }
    same "$stub_shipped/imagenes/rosa.png" "$work/imagenes/rosa.png" || { echo "deleted sample not restored"; return 1; }
    same "$stub_shipped/proyectos/mio2.prj" "$work/proyectos/mio2.prj" || return 1
    same "$stub_shipped/nuevo folder/a file.txt" "$work/nuevo folder/a file.txt" || return 1
    # Still the user's at the next change of the package.
    printf '{"Texto1": "Newer sample"}\n' > "$stub_shipped/proyectos/bodas-de-oro.prj"
    launch "$data" || [ $? -eq 7 ] || return 1
    [ "$(cat "$work/proyectos/bodas-de-oro.prj")" = '{"Texto1": "Mine"}' ] || { echo "changed sample replaced later"; return 1; }
    # Nothing left behind from the update itself.
    [ -z "$(find "$work" -name '*.tesvalun-new.*' -o -name '.tesvalun-list.*' -o -name '.tesvalun-shipped.*')" ]
}
check "launcher: keeps app.cnf and changed files, refreshes unchanged ones, adds new ones, restores deleted ones" launcher_updates

launcher_older_folder() {
    # A folder seeded before checksums were recorded: what matches the
    # shipped file is recorded, what differs might be the user's and stays.
    local data="$scratch/data three" work="$scratch/data three/tesvalun"
    mkdir -p "$work" && cp -R "$stub_shipped/." "$work/" || return 1
    printf '{"old": true}\n' > "$work/en.lng"
    launch "$data" || [ $? -eq 7 ] || return 1
    [ "$(cat "$work/en.lng")" = '{"old": true}' ] || return 1
    printf '\n' >> "$stub_shipped/Tesvalun.cnf"
    launch "$data" || [ $? -eq 7 ] || return 1
    same "$stub_shipped/Tesvalun.cnf" "$work/Tesvalun.cnf"
}
check "launcher: a folder from before the checksum record keeps files that differ" launcher_older_folder

launcher_command_line() {
    local out rc=0
    out=$("$stub_root/usr/bin/tesvalun-start" --help) || return 1
    printf '%s\n' "$out" | grep -q '^Usage: tesvalun-start' || return 1
    [ "$("$stub_root/usr/bin/tesvalun-start" --version)" = "tesvalun-start $version" ] || return 1
    [ "$("$stub_root/usr/bin/tesvalun" --version)" = "tesvalun $version" ] || return 1
    "$stub_root/usr/bin/tesvalun" --help | grep -q '^Usage: tesvalun ' || return 1
    # A working folder that cannot be made: exit 1 and a message saying where.
    : > "$scratch/not a folder"
    out=$(launch "$scratch/not a folder" 2>&1) || rc=$?
    [ "$rc" -eq 1 ] || { echo "exit status $rc"; return 1; }
    printf '%s\n' "$out" | grep -q "^tesvalun-start: $scratch/not a folder/tesvalun: " || { echo "$out"; return 1; }
}
check "launcher: --help, --version, exit 1 with a message when the folder cannot be made" launcher_command_line

# The real window from the unpacked package, through the launcher, twice.
window_root="$scratch/window-root"
cp -a "$root" "$window_root"
if [ -x "$tests/tests/tst_e2e" ]; then
    window_run() {
        local out
        # Run in the release build, where the screenshots stay for a look.
        out=$(cd "$release" && env TESVALUN_PACKAGE_ROOT="$window_root" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
            "$tests/tests/tst_e2e" launcherSeedsTheDataFolderAndKeepsChangedSettings 2>&1) || { printf '%s\n' "$out"; return 1; }
        # Ran, rather than skipped.
        printf '%s\n' "$out" | grep -q '^PASS   : TestEndToEnd::launcherSeedsTheDataFolderAndKeepsChangedSettings()' ||
            { printf '%s\n' "$out"; return 1; }
    }
    check "window from the package: launcher seeds, the window shows the ribbon (Xvfb), a second start keeps a changed app.cnf and refreshes a changed shipped file" window_run
    window_from_home() {
        local out
        out=$(cd "$release" && env TESVALUN_PACKAGE_ROOT="$window_root" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
            "$tests/tests/tst_e2e" tesvalunTypedAtHomeShowsAFullWindow 2>&1) || { printf '%s\n' "$out"; return 1; }
        printf '%s\n' "$out" | grep -q '^PASS   : TestEndToEnd::tesvalunTypedAtHomeShowsAFullWindow()' ||
            { printf '%s\n' "$out"; return 1; }
    }
    check "window from the package: tesvalun typed in \$HOME prepares the working folder and shows a full window (Xvfb)" window_from_home
else
    fail "window from the package" "$tests/tests/tst_e2e is not built"
fi

# ---- Installed for real --------------------------------------------------
if [ "$(id -u)" -ne 0 ]; then
    skip "apt-get install of the package" "needs root"
elif dpkg-query -W -f='${Status}' tesvalun 2>/dev/null | grep -q 'install ok installed'; then
    skip "apt-get install of the package" "a tesvalun package is already installed on this machine"
else
    installed_here=1
    if DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            -o DPkg::Lock::Timeout=300 "$deb" >"$scratch/install.log" 2>&1; then
        pass "apt-get install of the package"
        installed_checks() {
            [ "$(command -v tesvalun)" = /usr/bin/tesvalun ] || return 1
            [ "$(command -v tesvalun-start)" = /usr/bin/tesvalun-start ] || return 1
            [ -x /usr/libexec/tesvalun/tesvalun ] || return 1
            [ -f /usr/share/qt5/translations/qtbase_es.qm ] || { echo "Qt's Spanish texts are not installed"; return 1; }
            [ "$(man -w tesvalun)" = /usr/share/man/man1/tesvalun.1.gz ] || { man -w tesvalun; return 1; }
            man -w tesvalun-start >/dev/null || return 1
            command -v tesvalun-batch >/dev/null && man -w tesvalun-batch >/dev/null || return 1
            command -v tesvalun-pedidos >/dev/null && man -w tesvalun-pedidos >/dev/null || return 1
            tesvalun-pedidos --version | grep -q "$version" || return 1
            tesvalun-start --version | grep -q "$version"
        }
        check "installed: tesvalun, tesvalun-start and their man pages resolve" installed_checks
        if DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 tesvalun \
                >"$scratch/purge.log" 2>&1; then
            installed_here=0
            hash -r
            check "purged: no command, no shipped files left" \
                sh -c '! command -v tesvalun && [ ! -e /usr/share/tesvalun ] && [ ! -e /usr/bin/tesvalun-start ]'
        else
            fail "purged: no command, no shipped files left" "$(cat "$scratch/purge.log")"
        fi
    else
        fail "apt-get install of the package" "$(cat "$scratch/install.log")"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "Package checks: $failures failed"
    exit 1
fi
echo "Package checks: all passed"
