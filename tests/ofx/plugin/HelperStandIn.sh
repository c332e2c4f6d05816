#!/bin/sh
# Stands in for a helper program of the product family (the tests copy it into a test bundle's
# Contents/apps under the program's name). Next to itself it records, named after itself:
#   <name>.argv    its arguments, each followed by a NUL byte
#   <name>.env     its environment (env -0)
#   <name>.preset  a copy of the file after "--profile-state-file", when that file exists
#   <name>.mode    that file's permission bits, in octal
# It exits with the status written in <name>.exit next to itself, when there is one, else 0.
here=$(dirname "$0")
name=$(basename "$0")
: > "$here/$name.argv"
for argument in "$@"; do
    printf '%s\0' "$argument" >> "$here/$name.argv"
done
env -0 > "$here/$name.env"
preset=
next=
for argument in "$@"; do
    if [ -n "$next" ]; then
        preset=$argument
        next=
    elif [ "$argument" = "--profile-state-file" ]; then
        next=1
    fi
done
if [ -n "$preset" ] && [ -f "$preset" ]; then
    cp "$preset" "$here/$name.preset"
    stat -c '%a' "$preset" > "$here/$name.mode"
fi
if [ -f "$here/$name.exit" ]; then
    exit "$(cat "$here/$name.exit")"
fi
exit 0
