set -l commands ports connect identify read verify upgrade info key history bench
# Com names, then devices and a USB adapter's by-id link (its second line ends
# in it) as full paths, each with what it is: a device never looks like a Com name.
function __morvane_cli_ports
    morvane-cli ports 2>/dev/null | awk -F'\t' '$1 == "" { if ($3 != "-") print $3 "\t" $2; next }
        { if ($1 != "-") print $1 "\t" $3; print $2 "\t" $3 }'
end

# The command the word being completed belongs to: the first command word, or
# after bench's "--" the job's command; "" before one is given.
function __morvane_cli_command
    set -l command ""
    set -l job 0
    for word in (commandline -opc)[2..-1]
        if test "$command" = bench; and test "x$word" = x--
            set command ""
            set job 1
        else if test -z "$command"
            if test $job = 1
                contains -- $word connect identify read verify upgrade key; and set command $word
            else
                contains -- $word ports connect identify read verify upgrade info key history bench; and set command $word
            end
        end
    end
    echo $command
    test $job = 1; and echo job
end

# Whether the word being completed belongs to one of the commands given.
function __morvane_cli_is
    contains -- (__morvane_cli_command)[1] $argv
end

# Whether it is in bench's job, and whether the job's command is still to come.
function __morvane_cli_in_job
    contains -- job (__morvane_cli_command)
end
# fish offers no options after a "--": in the job they come as words, the
# options of its command but its port and --wait (the bench gives those).
function __morvane_cli_job_options
    set -l command (__morvane_cli_command)[1]
    printf '%s\n' -q\t'no progress; only failures' --quiet\t'no progress; only failures' \
        --json\t'one JSON object per line on standard output' --record\t'the service record' \
        --no-record\t'append nothing to the service record' --label\t'label'
    switch $command
        case read
            printf '%s\n' -f\t'replace an existing file' --force\t'replace an existing file'
        case upgrade
            printf '%s\n' -f\t'replace an existing backup' --force\t'replace an existing backup' \
                --ignore-size\t'send an image larger than its signature names' \
                --verify\t'read the receiver back after its restart' \
                --reboot-delay\t'seconds to leave the receiver alone before the verify' \
                --backup\t'first read the receiver into this file'
        case key
            printf '%s\n' --delay\t'milliseconds between two keys'
    end
end
function __morvane_cli_needs_command
    set -l seen (__morvane_cli_command)
    test -z "$seen[1]"
end

complete -c morvane-cli -f
# After bench's "--": the job's command, then its options.
complete -c morvane-cli -n "__morvane_cli_needs_command; and __morvane_cli_in_job" -a 'connect identify read verify upgrade key' -d 'the job on each unit'
complete -c morvane-cli -n "not __morvane_cli_needs_command; and __morvane_cli_in_job; and string match -q -- '-*' (commandline -ct)" \
    -a '(__morvane_cli_job_options)'
complete -c morvane-cli -s q -l quiet -d 'no progress; only failures'
complete -c morvane-cli -l json -d 'one JSON object per line on standard output'
complete -c morvane-cli -s h -l help -d 'print the help'
complete -c morvane-cli -n "__morvane_cli_needs_command; and not __morvane_cli_in_job" -l version -d 'print the version'
complete -c morvane-cli -n "__morvane_cli_needs_command; and not __morvane_cli_in_job" -a ports -d 'list the serial ports'
complete -c morvane-cli -n "__morvane_cli_needs_command; and not __morvane_cli_in_job" -a connect -d 'check that the receiver answers'
complete -c morvane-cli -n "__morvane_cli_needs_command; and not __morvane_cli_in_job" -a identify -d 'name the receiver software variant; nothing is read or written'
complete -c morvane-cli -n "__morvane_cli_needs_command; and not __morvane_cli_in_job" -a read -d 'read the software into a ROM image file'
complete -c morvane-cli -n "__morvane_cli_needs_command; and not __morvane_cli_in_job" -a verify -d 'compare the software with a ROM image file'
complete -c morvane-cli -n "__morvane_cli_needs_command; and not __morvane_cli_in_job" -a upgrade -d 'write a ROM image file into the receiver'
complete -c morvane-cli -n "__morvane_cli_needs_command; and not __morvane_cli_in_job" -a info -d 'describe ROM image files'
complete -c morvane-cli -n "__morvane_cli_needs_command; and not __morvane_cli_in_job" -a key -d 'send remote-control keys'
complete -c morvane-cli -n "__morvane_cli_needs_command; and not __morvane_cli_in_job" -a history -d 'search the service record'
complete -c morvane-cli -n "__morvane_cli_needs_command; and not __morvane_cli_in_job" -a bench -d 'run a job for every receiver that comes on each port'
complete -c morvane-cli -n "__morvane_cli_is connect identify read verify upgrade key bench; and not __morvane_cli_in_job" -s p -l port -x \
    -a '(__morvane_cli_ports)' -d 'the receiver\'s port'
complete -c morvane-cli -n "__morvane_cli_is ports" -l probe -d 'mark the free ports where a receiver answers'
complete -c morvane-cli -n "__morvane_cli_is read upgrade" -s f -l force -d 'replace an existing file'
complete -c morvane-cli -n "__morvane_cli_is upgrade" -l ignore-size -d 'send an image larger than its signature names'
complete -c morvane-cli -n "__morvane_cli_is upgrade" -l verify -d 'read the receiver back after its restart'
complete -c morvane-cli -n "__morvane_cli_is upgrade" -l reboot-delay -x -d 'seconds to leave the receiver alone before the verify'
complete -c morvane-cli -n "__morvane_cli_is upgrade" -l backup -r -F -d 'first read the receiver into this file'
complete -c morvane-cli -n "__morvane_cli_is read verify upgrade info" -F
complete -c morvane-cli -n "__morvane_cli_is connect identify read verify upgrade key; and not __morvane_cli_in_job" -l wait -d 'wait for the receiver (--wait=SECONDS: that long)'
complete -c morvane-cli -n "__morvane_cli_is bench; and not __morvane_cli_in_job" -l count -x -d 'units each port takes'
complete -c morvane-cli -n "__morvane_cli_is key" -l delay -x -d 'milliseconds between two keys'
complete -c morvane-cli -n "__morvane_cli_is key" -l list -d 'print the key names'
complete -c morvane-cli -n "__morvane_cli_is key" -a '(morvane-cli key --list 2>/dev/null | string replace -r "\t.*" "")'
complete -c morvane-cli -n "__morvane_cli_is ports connect identify read verify upgrade info key history bench" -l record -r -F -d 'the service record'
complete -c morvane-cli -n "__morvane_cli_is ports connect identify read verify upgrade info key bench" -l no-record -d 'append nothing to the service record'
complete -c morvane-cli -n "__morvane_cli_is ports connect identify read verify upgrade info key history bench" -l label -x -d 'label'
complete -c morvane-cli -n "__morvane_cli_is history" -s p -l port -x -a '(__morvane_cli_ports)' -d 'lines of this port'
complete -c morvane-cli -n "__morvane_cli_is history" -l operation -x -a 'connect identify read verify backup upgrade key'
complete -c morvane-cli -n "__morvane_cli_is history" -l variant -x -d 'lines of this variant'
complete -c morvane-cli -n "__morvane_cli_is history" -l failed -d 'operations that did not succeed'
complete -c morvane-cli -n "__morvane_cli_is history" -l since -x -d 'from this date or age'
complete -c morvane-cli -n "__morvane_cli_is history" -l until -x -d 'up to this date or age'
complete -c morvane-cli -n "__morvane_cli_is history" -l sha256 -x -d 'lines with this SHA-256'
complete -c morvane-cli -n "__morvane_cli_is history" -l file -r -F -d 'lines of this file'
complete -c morvane-cli -n "__morvane_cli_is history" -l check -d 'check the chain of hashes'
