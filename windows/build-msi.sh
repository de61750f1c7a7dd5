#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows installer from windows/morvane.wxs in the current folder
# (which holds the files the .wxs names). wixl (msitools) makes the msi; what
# wixl has no element for is then added to its tables with msibuild:
# - same-version upgrades: a rebuild of the installed version replaces it
#   (the upgrade row's maximum version becomes inclusive);
# - an upgrade or a repair into the folder the installed version went to;
# - the Add/Remove Programs entry's install location and readme, on every run;
# - the programs' file versions;
# - the install folder put first on the system PATH, removed again on
#   uninstall (Environment table);
# - the installer's windows: licence, install folder, finish (and the two
#   windows that end a cancelled or failed install); run again on the
#   installed version, repair or remove. They belong to the UI
#   sequence only, so msiexec /qn and /qb stay without them.
# Usage: build-msi.sh WXS VERSION OUT.msi
set -euo pipefail
wxs=$1 version=$2 out=$3
tables=$(mktemp -d)
trap 'rm -rf "$tables"' EXIT

wixl -a x64 -D Version="$version" -o "$out.part" "$wxs"
msi() { msibuild "$out.part" "$@"; }

# An idt file: header lines, then one row per argument (columns tab-separated).
idt() {
  local name=$1 columns=$2 types=$3 keys=$4
  shift 4
  { printf '%s\r\n%s\r\n%s\r\n' "$columns" "$types" "$keys"; printf '%s\r\n' "$@"; } | tr '|' '\t' >"$tables/$name.idt"
  msi -i "$tables/$name.idt"
}

# The upgrade row that removes older versions takes in the same version too
# (attributes 1, migrate features, + 512, maximum inclusive). libmsi cannot
# update a row it selects by value: the table goes out, is changed, comes back.
msiinfo export "$out.part" Upgrade | tr -d '\r' |
  awk -F '\t' -v OFS='\t' 'NR > 3 && $7 == "WIX_UPGRADE_DETECTED" { $5 = 513 } { printf "%s\r\n", $0 }' >"$tables/Upgrade.idt"
msi -i "$tables/Upgrade.idt"

# An upgrade or a repair installs into the folder the installed version
# went to (INSTALLEDFOLDER, read from the registry by AppSearch), unless the
# command line names INSTALLDIR. Before CostFinalize, which resolves the
# folders from their properties; in both sequences, so that the folder window
# shows it too.
msi -q "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('UseInstalledFolder', 51, 'INSTALLDIR', '[INSTALLEDFOLDER]')"
for sequence in InstallUISequence InstallExecuteSequence; do
  msi -q "INSERT INTO $sequence (Action, Condition, Sequence) VALUES ('UseInstalledFolder', 'INSTALLEDFOLDER AND NOT INSTALLDIR', 60)"
done

# The Add/Remove Programs entry's install location and readme, set on every
# run (a repair or an upgrade writes the entry again: a value left unset
# there would empty it). Help and about links are for URLs: there are none.
for value in "INSTALLLOCATION|[INSTALLDIR]|1001" "README|[INSTALLDIR]README.txt|1002"; do
  IFS='|' read -r name value sequence <<<"$value"
  msi -q "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('SetARP$name', 51, 'ARP$name', '$value')" \
      -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('SetARP$name', $sequence)"
done

# The programs' versions in the File table, read from their version
# resources (VS_FIXEDFILEINFO, after its signature 0xFEEF04BD): Windows
# Installer compares them when it decides what to replace.
file_version() {
  local offset words
  offset=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$1" | head -n 1 | cut -d: -f1)
  [[ -n "$offset" ]] || { echo "build-msi.sh: $1 has no version resource" >&2; return 1; }
  read -ra words < <(od -An -tu2 -j $((offset + 8)) -N 8 "$1")
  echo "${words[1]}.${words[0]}.${words[3]}.${words[2]}"
}
cli_version=$(file_version morvane-cli.exe)
program_version=$(file_version morvane.exe)
msiinfo export "$out.part" File | tr -d '\r' |
  awk -F '\t' -v OFS='\t' -v cli="$cli_version" -v program="$program_version" '
    NR > 3 && $1 == "morvane.exe" { $5 = program; $6 = 1033 }
    NR > 3 && $1 == "morvane_cli.exe" { $5 = cli; $6 = 1033 }
    { printf "%s\r\n", $0 }' >"$tables/File.idt"
msi -i "$tables/File.idt"
# A versioned file is compared by its version, never by a hash.
msi -q "DELETE FROM MsiFileHash WHERE File_ = 'morvane.exe'" -q "DELETE FROM MsiFileHash WHERE File_ = 'morvane_cli.exe'"

# "=-*Path": the system variable, created if missing, this part removed on
# uninstall; ";[~]" keeps what it held after the folder. The folder goes
# first: Wine's msiexec takes an appended part off PATH but leaves its ";"
# (one more after each uninstall), a prepended one it takes off whole. The
# folder holds nothing but Morvane's files, so it shadows no other command.
idt Environment "Environment|Name|Value|Component_" "s72|l255|S255|s72" "Environment|Environment" \
  "SystemPath|=-*Path|[INSTALLDIR];[~]|CommandLine"
msi -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300)" \
    -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)"

# The licence as the rich text the licence window shows (one line: no tab,
# no line end inside an idt field).
licence=$(sed -e 's/\r$//' -e 's/[\\{}]/\\&/g' -e 's/$/\\par /' LICENSE.txt | tr -d '\n')
licence="{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs16 $licence}"

# Dialogs of 370 x 270 dialog units; buttons along the bottom.
dialog() { echo "$1|50|50|370|270|3|[ProductName] $version Setup|$2|$3|$4"; }
idt Dialog "Dialog|HCentering|VCentering|Width|Height|Attributes|Title|Control_First|Control_Default|Control_Cancel" \
  "s72|i2|i2|i2|i2|I4|L128|s50|S50|S50" "Dialog|Dialog" \
  "$(dialog LicenseDlg LicenseText Next Cancel)" \
  "$(dialog FolderDlg Folder Install Cancel)" \
  "$(dialog MaintenanceDlg Repair Repair Cancel)" \
  "$(dialog ExitDlg Finish Finish Finish)" \
  "$(dialog UserExitDlg Finish Finish Finish)" \
  "$(dialog FatalErrorDlg Finish Finish Finish)"

title() { echo "$1|Title|Text|15|10|340|15|3||{\\MorvaneTitle}$2||"; }
body() { echo "$1|Body|Text|15|35|340|$2|3||$3||"; }
button() { echo "$1|$2|PushButton|$3|243|56|17|3||$4|$5|"; }
idt Control "Dialog_|Control|Type|X|Y|Width|Height|Attributes|Property|Text|Control_Next|Help" \
  "s72|s50|s20|i2|i2|i2|i2|I4|S72|L0|S50|L50" "Control|Dialog_|Control" \
  "$(title LicenseDlg "Licence")" \
  "LicenseDlg|LicenseText|ScrollableText|15|30|340|180|7||$licence|Accept|" \
  "LicenseDlg|Accept|CheckBox|15|216|340|15|3|LicenseAccepted|I &accept the terms of the GNU General Public License|Next|" \
  "$(button LicenseDlg Next 236 "&Next" Cancel)" \
  "$(button LicenseDlg Cancel 304 Cancel LicenseText)" \
  "$(title FolderDlg "Installation folder")" \
  "$(body FolderDlg 20 "Morvane is installed for every user of this PC, in this folder, which is also added to the system PATH for morvane-cli:")" \
  "FolderDlg|Folder|PathEdit|15|60|340|18|7|INSTALLDIR|||Back|" \
  "$(button FolderDlg Back 168 "&Back" Install)" \
  "$(button FolderDlg Install 236 "&Install" Cancel)" \
  "$(button FolderDlg Cancel 304 Cancel Folder)" \
  "$(title MaintenanceDlg "Repair or remove Morvane")" \
  "$(body MaintenanceDlg 60 "Morvane [ProductVersion] is installed in [INSTALLDIR]. Repair puts back its files, its Start-menu shortcut and its place on the system PATH, in that folder. Remove takes all of them off this PC; your settings and backups stay where they are.")" \
  "$(button MaintenanceDlg Repair 168 "&Repair" Remove)" \
  "$(button MaintenanceDlg Remove 236 "Re&move" Cancel)" \
  "$(button MaintenanceDlg Cancel 304 Cancel Repair)" \
  "$(title ExitDlg "Morvane is installed")" \
  "$(body ExitDlg 60 "Start Morvane from the Start menu; it keeps its setting in your Documents folder. morvane-cli runs in every command prompt opened from now on. README.txt in the installation folder tells more.")" \
  "ExitDlg|RemovedTitle|Text|15|10|340|15|2||{\\MorvaneTitle}Morvane is removed||" \
  "ExitDlg|RemovedBody|Text|15|35|340|40|2||Morvane, its Start-menu shortcut and its place on the system PATH are gone from this PC. Your settings and backups are where they were.||" \
  "$(button ExitDlg Finish 304 "&Finish" "")" \
  "$(title UserExitDlg "Setup was cancelled")" \
  "$(body UserExitDlg 40 "Morvane was not installed, and nothing on this PC was changed. Run the installer again to install it.")" \
  "$(button UserExitDlg Finish 304 "&Finish" "")" \
  "$(title FatalErrorDlg "Setup failed")" \
  "$(body FatalErrorDlg 40 "An error ended the installation before Morvane was installed; nothing on this PC was changed. Run the installer again with logging (msiexec /i morvane.msi /l*v install.log) to see the reason.")" \
  "$(button FatalErrorDlg Finish 304 "&Finish" "")"

idt ControlEvent "Dialog_|Control_|Event|Argument|Condition|Ordering" "s72|s50|s50|s255|S255|I2" \
  "ControlEvent|Dialog_|Control_|Event|Argument|Condition" \
  "LicenseDlg|Next|NewDialog|FolderDlg|LicenseAccepted = \"1\"|1" \
  "LicenseDlg|Cancel|EndDialog|Exit|1|1" \
  "FolderDlg|Back|NewDialog|LicenseDlg|1|1" \
  "FolderDlg|Install|SetTargetPath|INSTALLDIR|1|1" \
  "FolderDlg|Install|EndDialog|Return|1|2" \
  "FolderDlg|Cancel|EndDialog|Exit|1|1" \
  "MaintenanceDlg|Repair|ReinstallMode|ecmus|1|1" \
  "MaintenanceDlg|Repair|Reinstall|ALL|1|2" \
  "MaintenanceDlg|Repair|EndDialog|Return|1|3" \
  "MaintenanceDlg|Remove|Remove|ALL|1|1" \
  "MaintenanceDlg|Remove|[REMOVE]|ALL|1|2" \
  "MaintenanceDlg|Remove|EndDialog|Return|1|3" \
  "MaintenanceDlg|Cancel|EndDialog|Exit|1|1" \
  "ExitDlg|Finish|EndDialog|Return|1|1" \
  "UserExitDlg|Finish|EndDialog|Exit|1|1" \
  "FatalErrorDlg|Finish|EndDialog|Exit|1|1"
idt ControlCondition "Dialog_|Control_|Action|Condition" "s72|s50|s50|s255" \
  "ControlCondition|Dialog_|Control_|Action|Condition" \
  "LicenseDlg|Next|Disable|LicenseAccepted <> \"1\"" \
  "LicenseDlg|Next|Enable|LicenseAccepted = \"1\"" \
  "ExitDlg|Title|Hide|REMOVE = \"ALL\"" \
  "ExitDlg|Body|Hide|REMOVE = \"ALL\"" \
  "ExitDlg|RemovedTitle|Show|REMOVE = \"ALL\"" \
  "ExitDlg|RemovedBody|Show|REMOVE = \"ALL\""
idt CheckBox "Property|Value" "s72|S64" "CheckBox|Property" "LicenseAccepted|1"
idt TextStyle "TextStyle|FaceName|Size|Color|StyleBits" "s72|s32|i2|I4|I2" "TextStyle|TextStyle" \
  "MorvaneUI|MS Shell Dlg|8||" "MorvaneTitle|MS Shell Dlg|10||1"
msi -q "INSERT INTO Property (Property, Value) VALUES ('DefaultUIFont', 'MorvaneUI')" \
    -q "INSERT INTO InstallUISequence (Action, Condition, Sequence) VALUES ('LicenseDlg', 'NOT Installed', 1299)" \
    -q "INSERT INTO InstallUISequence (Action, Condition, Sequence) VALUES ('MaintenanceDlg', 'Installed', 1298)" \
    -q "INSERT INTO InstallUISequence (Action, Sequence) VALUES ('ExitDlg', -1)" \
    -q "INSERT INTO InstallUISequence (Action, Sequence) VALUES ('UserExitDlg', -2)" \
    -q "INSERT INTO InstallUISequence (Action, Sequence) VALUES ('FatalErrorDlg', -3)"
mv "$out.part" "$out"
