// The README keeps its two set-up commands, and the links between the README,
// the manual, the design notes, CONTRIBUTING.md and bench/README.md lead somewhere:
// to a file that exists and, for #anchors into Markdown, to a heading it has.
// Usage: node doclinks_test.mjs SOURCE_DIR
import fs from 'node:fs';
import path from 'node:path';

const root = process.argv[2];
const files = ['README.md', 'docs/manual.md', 'docs/design.md', 'CONTRIBUTING.md', 'bench/README.md'];
const expectedSetUp = ['bash scripts/run.sh', 'bash scripts/test.sh'];
const problems = [];

// Code blocks and code spans hold no links; headings inside code blocks are none.
function withoutCode(text) {
    return text.replace(/^```[^\n]*\n[\s\S]*?^```[^\n]*$/gm, '').replace(/`[^`\n]*`/g, '');
}

// GitHub's anchors: lower case, punctuation other than - and _ dropped, blanks as -,
// a repeated heading numbered -1, -2 …
function anchorsOf(text) {
    const anchors = new Set();
    const seen = new Map();
    const plain = text.replace(/^```[^\n]*\n[\s\S]*?^```[^\n]*$/gm, '');
    for (const [, heading] of plain.matchAll(/^#{1,6}[ \t]+(.*?)[ \t#]*$/gm)) {
        const text = heading.replace(/\[([^\]]*)\]\([^)]*\)/g, '$1').replace(/<[^>]*>/g, '');
        const slug = text.toLowerCase().replace(/[^\p{L}\p{M}\p{N}\p{Pc} -]/gu, '').replace(/ /g, '-');
        const count = seen.get(slug) ?? 0;
        seen.set(slug, count + 1);
        anchors.add(count === 0 ? slug : `${slug}-${count}`);
    }
    return anchors;
}

const readme = fs.readFileSync(path.join(root, 'README.md'), 'utf8');
const setUp = /^## Set-up\n[\s\S]*?^```sh\n([\s\S]*?)^```$/m.exec(readme);
if (!setUp) {
    problems.push('README.md: no ```sh block under "## Set-up"');
} else {
    const commands = setUp[1].split('\n').filter((line) => line.trim() !== '')
        .map((line) => line.replace(/#.*/, '').trim());
    if (JSON.stringify(commands) !== JSON.stringify(expectedSetUp)) {
        problems.push(`README.md: the set-up block holds ${JSON.stringify(commands)}, not ${JSON.stringify(expectedSetUp)}`);
    }
}

const anchorCache = new Map();
function anchorsOfFile(file) {
    if (!anchorCache.has(file)) anchorCache.set(file, anchorsOf(fs.readFileSync(file, 'utf8')));
    return anchorCache.get(file);
}

let links = 0;
for (const name of files) {
    const file = path.join(root, name);
    const text = withoutCode(fs.readFileSync(file, 'utf8'));
    for (const [, target] of text.matchAll(/\]\(([^)\s]+)(?:\s+"[^"]*")?\)/g)) {
        if (/^[a-z][a-z0-9+.-]*:/i.test(target)) continue; // https:, mailto:
        links++;
        const [where, anchor] = target.split('#');
        const linked = where === '' ? file : path.resolve(path.dirname(file), decodeURIComponent(where));
        if (!fs.existsSync(linked)) {
            problems.push(`${name}: ${target}: ${path.relative(root, linked)} does not exist`);
            continue;
        }
        if (anchor !== undefined && linked.endsWith('.md')
            && !anchorsOfFile(linked).has(decodeURIComponent(anchor))) {
            problems.push(`${name}: ${target}: no heading #${anchor} in ${path.relative(root, linked)}`);
        }
    }
}

if (links === 0) problems.push('no relative link found: the pattern is broken');
for (const problem of problems) console.error(problem);
console.log(`${links} links checked, ${problems.length} problems`);
process.exit(problems.length === 0 ? 0 : 1);
