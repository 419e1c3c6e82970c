#!/usr/bin/env bash
# The shell completions against the built programs: every command of
# quillmere-cli --help and every option of each command's usage line is
# offered, with the values a|b the usage names, and the right files.
# Usage: completion_test.sh COMPLETION_DIR QUILLMERE_CLI
set -euo pipefail
dir=$1 cli=$2
fail() {
    echo "completion_test: $*" >&2
    exit 1
}

# shellcheck source=/dev/null
source "$dir/quillmere.bash"

# complete WORD...: what bash offers for the last word (sorted, one a line).
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    case $1 in
        quillmere-cli) _quillmere_cli ;;
        quillmere) _quillmere ;;
    esac
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
# expect WANTED WORD...: WANTED is the sorted, space-separated answer.
expect() {
    local wanted=$1 got
    shift
    got=$(complete_words "$@" | tr '\n' ' ' | sed 's/ $//')
    [[ $got == "$wanted" ]] || fail "for '$*' offered '$got', wanted '$wanted'"
}
sorted() { printf '%s\n' "$@" | sort | tr '\n' ' ' | sed 's/ $//'; }

commands=$("$cli" --help | awk '/^コマンド:/ { on = 1; next } on && NF == 0 { exit } on { print $1 }')
[[ -n $commands ]] || fail "no commands in $cli --help"
# shellcheck disable=SC2086
expect "$(sorted $commands)" quillmere-cli ''
expect "--help --version" quillmere-cli --
for command in $commands; do
    usage=$("$cli" "$command" --help | sed -n 1p)
    # shellcheck disable=SC2046
    expect "$(sorted --help -h $(grep -oE -- '\[--[a-z0-9-]+' <<<"$usage" | tr -d '['))" \
        quillmere-cli "$command" x.qmd -
    # Each option's values where the usage lists them (--format frames|html5).
    while read -r option values; do
        # shellcheck disable=SC2086
        expect "$(sorted ${values//|/ })" quillmere-cli "$command" x.qmd "$option" ''
    done < <(grep -oE -- '\[--[a-z0-9-]+ [a-z0-9-]+(\|[a-z0-9-]+)+\]' <<<"$usage" | tr -d '[]')
done

# Files: the glossaries, the CSV files where a command reads or writes one, and
# folders; nothing else.
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
touch "$work/words.qmd" "$work/terms.csv" "$work/notes.txt" "$work/site.ini"
cd "$work"
expect "folder words.qmd" quillmere-cli check ''
expect "folder terms.csv words.qmd" quillmere-cli import ''
expect "folder terms.csv words.qmd" quillmere-cli export words.qmd ''
expect "folder site.ini" quillmere-cli publish words.qmd --settings ''
expect "folder words.qmd" quillmere-cli check --json -- ''
expect "" quillmere-cli no-such-command ''
expect "folder words.qmd" quillmere ''
expect "folder words.qmd" quillmere -- ''
expect "-- --help --version" quillmere --
cd - >/dev/null

# zsh and fish: the files parse, and fish offers the commands and options.
if command -v zsh >/dev/null; then
    zsh -n "$dir/_quillmere" || fail "zsh -n refuses _quillmere"
fi
if command -v fish >/dev/null; then
    for file in "$dir"/*.fish; do
        fish -n "$file" || fail "fish -n refuses $file"
    done
    offered=$(HOME=$work fish --no-config -c "source '$dir/quillmere-cli.fish'; complete -C 'quillmere-cli '" |
        cut -f1 | grep -v '^-' | sort | tr '\n' ' ' | sed 's/ $//')
    # shellcheck disable=SC2086
    [[ $offered == "$(sorted $commands)" ]] || fail "fish offers the commands '$offered'"
    offered=$(HOME=$work fish --no-config -c "source '$dir/quillmere-cli.fish'; complete -C 'quillmere-cli publish x.qmd --format '" |
        cut -f1 | sort | tr '\n' ' ' | sed 's/ $//')
    formats=$("$cli" publish --help | head -n 1 | sed -n 's/.*--format \([a-z0-9|]*\).*/\1/p' | tr '|' ' ')
    # shellcheck disable=SC2086
    [[ $offered == "$(sorted $formats)" ]] || fail "fish offers the formats '$offered'"
fi
echo "completion_test: the completions name every command and option"
