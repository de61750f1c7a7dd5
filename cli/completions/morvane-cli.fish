# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for morvane-cli: commands, options, remote key names, and
# the ports `morvane-cli ports` lists (their Com names, devices and by-id names).

set -l commands ports connect identify read verify upgrade info key history bench
function __morvane_cli_ports
    morvane-cli ports 2>/dev/null | awk -F'\t' '$1 == "" { n = split($3, part, "/"); if ($3 != "-") print part[n] "\t" $2; next }
        { if ($1 != "-") print $1 "\t" $3; print $2 "\t" $3 }'
end

complete -c morvane-cli -f
complete -c morvane-cli -s q -l quiet -d 'no progress; only failures'
complete -c morvane-cli -l json -d 'one JSON object per line on standard output'
complete -c morvane-cli -s h -l help -d 'print the help'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'print the version'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a ports -d 'list the serial ports'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a connect -d 'check that the receiver answers'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a identify -d 'name the receiver software variant; nothing is read or written'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a read -d 'read the software into a ROM image file'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a verify -d 'compare the software with a ROM image file'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a upgrade -d 'write a ROM image file into the receiver'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a info -d 'describe ROM image files'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a key -d 'send remote-control keys'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a history -d 'search the service record'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a bench -d 'run a job for every receiver that comes on each port'
complete -c morvane-cli -n "__fish_seen_subcommand_from connect identify read verify upgrade key bench" -s p -l port -x \
    -a '(__morvane_cli_ports)' -d 'the receiver\'s port'
complete -c morvane-cli -n "__fish_seen_subcommand_from ports" -l probe -d 'mark the free ports where a receiver answers'
complete -c morvane-cli -n "__fish_seen_subcommand_from read upgrade" -s f -l force -d 'replace an existing file'
complete -c morvane-cli -n "__fish_seen_subcommand_from upgrade" -l ignore-size -d 'send an image larger than its signature names'
complete -c morvane-cli -n "__fish_seen_subcommand_from upgrade" -l verify -d 'read the receiver back after its restart'
complete -c morvane-cli -n "__fish_seen_subcommand_from upgrade" -l reboot-delay -x -d 'seconds to leave the receiver alone before the verify'
complete -c morvane-cli -n "__fish_seen_subcommand_from upgrade" -l backup -r -F -d 'first read the receiver into this file'
complete -c morvane-cli -n "__fish_seen_subcommand_from read verify upgrade info" -F
complete -c morvane-cli -n "__fish_seen_subcommand_from connect identify read verify upgrade key" -l wait -d 'wait for the receiver (--wait=SECONDS: that long)'
complete -c morvane-cli -n "__fish_seen_subcommand_from bench" -l count -x -d 'units each port takes'
complete -c morvane-cli -n "__fish_seen_subcommand_from key" -l delay -x -d 'milliseconds between two keys'
complete -c morvane-cli -n "__fish_seen_subcommand_from key" -l list -d 'print the key names'
complete -c morvane-cli -n "__fish_seen_subcommand_from key" -a '(morvane-cli key --list 2>/dev/null | string replace -r "\t.*" "")'
complete -c morvane-cli -n "__fish_seen_subcommand_from connect identify read verify upgrade key history bench" -l record -r -F -d 'the service record'
complete -c morvane-cli -n "__fish_seen_subcommand_from connect identify read verify upgrade key bench" -l no-record -d 'append nothing to the service record'
complete -c morvane-cli -n "__fish_seen_subcommand_from connect identify read verify upgrade key history bench" -l label -x -d 'label'
complete -c morvane-cli -n "__fish_seen_subcommand_from history" -s p -l port -x -a '(__morvane_cli_ports)' -d 'lines of this port'
complete -c morvane-cli -n "__fish_seen_subcommand_from history" -l operation -x -a 'connect identify read verify backup upgrade key'
complete -c morvane-cli -n "__fish_seen_subcommand_from history" -l variant -x -d 'lines of this variant'
complete -c morvane-cli -n "__fish_seen_subcommand_from history" -l failed -d 'operations that did not succeed'
complete -c morvane-cli -n "__fish_seen_subcommand_from history" -l since -x -d 'from this date or age'
complete -c morvane-cli -n "__fish_seen_subcommand_from history" -l until -x -d 'up to this date or age'
complete -c morvane-cli -n "__fish_seen_subcommand_from history" -l sha256 -x -d 'lines with this SHA-256'
complete -c morvane-cli -n "__fish_seen_subcommand_from history" -l file -r -F -d 'lines of this file'
complete -c morvane-cli -n "__fish_seen_subcommand_from history" -l check -d 'check the chain of hashes'
