#!/usr/bin/env bash
# The Windows installer and its uninstaller, run silently under Wine in the
# build's Wine prefix, for each folder given (each holds one version's
# Peakwell-VERSION-setup.exe, -portable.zip and -files.txt):
#   - the installer puts exactly the listed files, byte for byte those of the
#     portable zip, and its uninstaller under %LOCALAPPDATA%\Programs\Peakwell,
#     a Start-menu entry for the program (when there is one) and the Apps
#     list's entry with every value the list shows;
#   - the uninstaller (/S) takes all of that away, and keeps the user's
#     settings unless /RemoveSettings asks for their removal.
#
#   installer_test.sh VERSION FOLDER...
set -uo pipefail

version=$1
shift
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Peakwell'
failures=0
# Every failure names the installer and the case it happened in.
context=""
fail() { echo "FAIL: ${context}$*"; failures=$((failures + 1)); }

# A folder of the prefix's user, as Windows names it and as Linux reaches it.
windows_folder() { wine cmd.exe /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
local_app_data=$(windows_folder LOCALAPPDATA)
app_data=$(windows_folder APPDATA)
install_folder_windows="$local_app_data\\Programs\\Peakwell"
install_folder=$(winepath -u "$install_folder_windows" 2>/dev/null)
start_menu_entry="$(winepath -u "$app_data" 2>/dev/null)/Microsoft/Windows/Start Menu/Programs/Peakwell.lnk"
settings_folder="$(winepath -u "$app_data" 2>/dev/null)/Peakwell"
[ -n "$local_app_data" ] && [ -n "$install_folder" ] || { echo "FAIL: Wine names no %LOCALAPPDATA%"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One value of the uninstall entry, as `reg query` prints it.
registry_value() {  # name
    wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -nE "s/^ +$1 +REG_[A-Z_]+ +(.*)$/\1/p"
}
entry_exists() { wine reg query "$key" >/dev/null 2>&1; }

# Nothing left from an earlier run that stopped halfway.
clean_prefix() {
    rm -rf "$install_folder" "$settings_folder" "$start_menu_entry"
    wine reg delete "$key" /f >/dev/null 2>&1
}

check_installation() {  # folder has_program
    local folder=$1 has_program=$2
    local listed="$work/listed" installed="$work/installed" zipped="$work/zipped"
    sort "$folder/Peakwell-$version-files.txt" >"$listed"
    (cd "$install_folder" 2>/dev/null && find . -type f | sed 's|^\./||' | sort) >"$installed"
    unzip -Z1 "$folder/Peakwell-$version-portable.zip" | grep -v '/$' | sed 's|^Peakwell/||' | sort >"$zipped"
    { cat "$listed"; echo uninstall.exe; } | sort | diff - "$installed" >/dev/null ||
        fail "the installed files are not the listed ones and the uninstaller: $(tr '\n' ' ' <"$installed")"
    diff "$listed" "$zipped" >/dev/null || fail "the zip holds $(tr '\n' ' ' <"$zipped"), the installer $(tr '\n' ' ' <"$listed")"
    local file
    while read -r file; do
        unzip -p "$folder/Peakwell-$version-portable.zip" "Peakwell/$file" | cmp -s - "$install_folder/$file" ||
            fail "$file differs between the installation and the zip"
    done <"$listed"

    if [ "$has_program" = yes ]; then
        [ -f "$start_menu_entry" ] || fail "no Start-menu entry"
        # The shortcut names its target in UTF-16.
        strings -el "$start_menu_entry" 2>/dev/null | grep -qiF 'Peakwell\peakwell.exe' ||
            fail "the Start-menu entry does not open the program: $(strings -el "$start_menu_entry" | tr '\n' ' ')"
    else
        [ ! -e "$start_menu_entry" ] || fail "a Start-menu entry without a program"
    fi

    # value | how it is compared (is: exactly; like: a shell pattern) | expected
    local value_name comparison expected actual
    while IFS='|' read -r value_name comparison expected; do
        actual=$(registry_value "$value_name")
        case $comparison in
            is) [ "$actual" = "$expected" ] ;;
            like) [[ "$actual" == $expected ]] ;;
        esac || fail "the uninstall entry's $value_name is '$actual', not '$expected'"
    done <<TABLE
DisplayName|is|Peakwell
DisplayVersion|is|$version
Publisher|like|?*
DisplayIcon|is|$install_folder_windows\uninstall.exe,0
InstallLocation|is|$install_folder_windows
UninstallString|is|"$install_folder_windows\uninstall.exe"
QuietUninstallString|is|"$install_folder_windows\uninstall.exe" /S
NoModify|is|0x1
NoRepair|is|0x1
EstimatedSize|like|0x[1-9a-f]*
TABLE
DisplayName|Peakwell
DisplayVersion|$version
Publisher|?*
DisplayIcon|$install_folder_windows\\uninstall.exe,0
InstallLocation|$install_folder_windows
UninstallString|"$install_folder_windows\\uninstall.exe"
QuietUninstallString|"$install_folder_windows\\uninstall.exe" /S
NoModify|0x1
NoRepair|0x1
EstimatedSize|0x[1-9a-f]*
TABLE
    # The size in KiB is about that of the files (the programs are megabytes).
    local kib bytes
    kib=$(( $(registry_value EstimatedSize) ))
    bytes=$(du -sb "$install_folder" | cut -f1)
    [ "$kib" -ge $((bytes / 1024 - 8)) ] && [ "$kib" -le $((bytes / 1024 + 8)) ] ||
        fail "EstimatedSize is $kib KiB for $bytes bytes of files"
}

# The uninstaller copies itself to %TEMP% and returns at once; the copy
# removes the entry last, so its work is done when the entry is gone.
wait_for_uninstall() {
    for _ in $(seq 1 120); do
        entry_exists || return 0
        sleep 0.5
    done
    return 1
}

for folder in "$@"; do
    installer="$folder/Peakwell-$version-setup.exe"
    [ -f "$installer" ] || { fail "no installer in $folder"; continue; }
    has_program=no
    grep -qx peakwell.exe "$folder/Peakwell-$version-files.txt" && has_program=yes

    # name | uninstaller's options | the settings after it
    while IFS='|' read -r case_name options settings_after; do
        name="$(basename "$folder"), $case_name"
        context="$name: "
        clean_prefix
        if ! wine "$installer" /S; then
            fail "the installer failed"
            continue
        fi
        check_installation "$folder" "$has_program"
        # The settings the program writes, as a user's would be.
        mkdir -p "$settings_folder" && echo '{"port": 7101}' >"$settings_folder/defaults.json"

        # shellcheck disable=SC2086 # the options are words
        wine "$install_folder_windows\\uninstall.exe" $options
        if ! wait_for_uninstall; then
            fail "the uninstall entry is still there after 60 s"
            continue
        fi
        [ ! -e "$install_folder" ] || fail "left in the installation folder: $(ls -A "$install_folder" | tr '\n' ' ')"
        [ ! -e "$start_menu_entry" ] || fail "the Start-menu entry is still there"
        case $settings_after in
            kept) [ -f "$settings_folder/defaults.json" ] || fail "the settings are gone" ;;
            removed) [ ! -e "$settings_folder" ] || fail "the settings are still there" ;;
        esac
        echo "ok: $name"
    done <<'CASES'
silent uninstall|/S|kept
silent uninstall asked to remove the settings|/S /RemoveSettings|removed
CASES
done
context=""
clean_prefix

[ "$failures" -eq 0 ] || exit 1
echo "all passed"
