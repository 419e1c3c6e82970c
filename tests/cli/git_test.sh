#!/bin/sh
# git with quillmere-cli as the text converter of its diff and as its merge
# driver, set up as the README says, in a scratch repository.
# Usage: git_test.sh QUILLMERE-CLI
set -eu
cli=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-git.XXXXXX")
trap 'rm -rf "$root"' EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$root"
export GIT_CONFIG_NOSYSTEM=1 HOME="$root" GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.invalid \
    GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.invalid
git init -q -b main repo
cd repo
echo '*.qmd diff=quillmere merge=quillmere' >.gitattributes
git config diff.quillmere.textconv "'$cli' diff --textconv"
git config merge.quillmere.name "Quillmere glossary"
git config merge.quillmere.driver "'$cli' merge %O %A %B -o %A"
printf 'name,reading,spell,explanation,related\r\nHTML,,,,CSS\r\nCSS,,,,HTML\r\n用語,ようご,,,\r\n' >g.csv
"$cli" import g.csv g.qmd
rm g.csv
git add .gitattributes g.qmd
git commit -q -m start

git checkout -q -b ours
"$cli" add g.qmd --name DOM --related HTML
git diff >diff.out || fail "git diff"
grep -q '^+用語「DOM」' diff.out || fail "git diff shows no added term: $(cat diff.out)"
grep -q '^-    関連用語: "CSS\\r\\n"' diff.out || fail "git diff shows no changed list: $(cat diff.out)"
git commit -q -a -m "DOM"

git checkout -q -b theirs main
"$cli" edit g.qmd 用語 --spell yougo
git commit -q -a -m "spelling"

# Clean: each side changed other terms.
git checkout -q ours
git merge -q --no-edit theirs || fail "a clean merge failed"
git show HEAD:g.qmd >merged.qmd
"$cli" diff --textconv merged.qmd >merged.txt
grep -q 'DOM' merged.txt || fail "the merge lost ours"
grep -q 'yougo' merged.txt || fail "the merge lost theirs"

# A conflict: both change the same field differently.
git checkout -q -b left main
"$cli" edit g.qmd 用語 --reading ようごう
git commit -q -a -m left
git checkout -q -b right main
"$cli" edit g.qmd 用語 --reading よーご
git commit -q -a -m right
if git merge --no-edit left >merge.out 2>&1; then fail "a conflict merged: $(cat merge.out)"; fi
grep -q '衝突: 用語「用語」の読み: OURS "よーご"、THEIRS "ようごう"' merge.out ||
    fail "the conflict is not reported: $(cat merge.out)"
git status --porcelain | grep -q '^UU g.qmd' || fail "g.qmd is not left in conflict"
"$cli" diff --textconv g.qmd | grep -q 'よーご' || fail "ours is not kept in the work tree"
git merge --abort
echo ok
