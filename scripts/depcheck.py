#!/usr/bin/env python3
"""The dependency check: libraries form layers and no cycle.

  scripts/depcheck.py [ROOT]        (ROOT: the source tree, the repository by default)

Every folder with a CMakeLists.txt that defines a library is one node. Its edges are the
targets it links (DEPS of morvane_library, target_link_libraries) and the headers its files
include that another folder's include/ holds. The check fails (exit 1) when

  - the edges form a cycle between folders,
  - a folder links or includes a folder of a higher layer,
  - a library folder stands in no layer, or a target it links is unknown.

The layer order is the fenced block marked `layers` in ROOT/docs/architecture.md: one line per
layer, lowest first, each word a folder or a folder prefix ending in "/*". A folder may use
folders of its own layer and of the layers below it. tests/, fuzz/, bench/ and build
trees are not looked at. Exit 2 when the tree cannot be read.
"""
import os
import re
import sys

SKIP_TOP = {"tests", "fuzz", "bench", "build", ".git", ".ci"}
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c")
KEYWORDS = {"SOURCES", "DEPS", "PUBLIC_INCLUDE", "PUBLIC", "PRIVATE", "INTERFACE", "STATIC",
            "SHARED", "OBJECT"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def calls(text, names):
    """The argument words of every call of one of names in a CMake file, comments dropped."""
    text = re.sub(r"#[^\n]*", "", text)
    out = []
    for m in re.finditer(r"\b(" + "|".join(names) + r")\s*\(", text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        out.append((m.group(1), text[m.end():i - 1].split()))
    return out


def folders(root):
    """Every folder (relative, '/'-separated) holding a CMakeLists.txt, outside the skipped ones."""
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root).replace(os.sep, "/")
        if rel == ".":
            dirnames[:] = [d for d in dirnames if d not in SKIP_TOP and not d.startswith("build")]
            continue
        if "CMakeLists.txt" in filenames:
            found.append(rel)
    return sorted(found)


def give_up(text):
    print(f"depcheck: {text}", file=sys.stderr)
    sys.exit(2)


def read_layers(root):
    path = os.path.join(root, "docs", "architecture.md")
    try:
        text = open(path, encoding="utf-8").read()
    except OSError as e:
        give_up(f"cannot read the layer order: {e}")
    m = re.search(r"^```layers\n(.*?)^```", text, re.M | re.S)
    if not m:
        give_up(f"{path} has no ```layers block")
    return [line.split() for line in m.group(1).splitlines() if line.strip()]


def layer_of(folder, layers):
    for n, words in enumerate(layers):
        for w in words:
            if w == folder or (w.endswith("/*") and folder.startswith(w[:-1])):
                return n
    return None


def own_files(root, folder, all_folders):
    """The source files of a folder, less those of folders nested in it."""
    nested = [f for f in all_folders if f.startswith(folder + "/")]
    base = os.path.join(root, folder)
    for dirpath, dirnames, filenames in os.walk(base):
        rel = os.path.relpath(dirpath, root).replace(os.sep, "/")
        dirnames[:] = [d for d in dirnames if f"{rel}/{d}" not in nested]
        for name in filenames:
            if name.endswith(SOURCE_EXT):
                yield os.path.join(dirpath, name)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    all_folders = folders(root)
    layers = read_layers(root)

    target_folder = {}   # library target -> folder
    links = {}           # folder -> [(target, folder of the call)]
    libs = set()
    for folder in all_folders:
        text = open(os.path.join(root, folder, "CMakeLists.txt"), encoding="utf-8").read()
        for name, args in calls(text, ["morvane_library", "morvane_maker_library", "add_library",
                                       "add_executable", "target_link_libraries", "mobase_variant"]):
            if not args:
                continue
            if name == "target_link_libraries":
                links.setdefault(folder, []).extend((a, args[0]) for a in args[1:] if a not in KEYWORDS)
                continue
            if name == "add_executable" or args[0].startswith("${"):
                target_folder.setdefault(args[0], folder)
                continue
            target_folder[args[0]] = folder
            libs.add(folder)
            if name in ("morvane_library", "morvane_maker_library"):
                deps, on = [], False
                for a in args[1:]:
                    if a in KEYWORDS:
                        on = a == "DEPS"
                    elif on:
                        deps.append(a)
                links.setdefault(folder, []).extend((d, args[0]) for d in deps)

    headers = {}  # include path -> folders whose include/ holds it
    for folder in libs:
        inc = os.path.join(root, folder, "include")
        for dirpath, _, filenames in os.walk(inc):
            for name in filenames:
                rel = os.path.relpath(os.path.join(dirpath, name), inc).replace(os.sep, "/")
                headers.setdefault(rel, []).append(folder)

    problems = []
    edges = {f: {} for f in libs}  # folder -> {folder: why}
    for folder in sorted(libs):
        for target, caller in links.get(folder, []):
            if target.startswith(("${", "$<", "-")) or "::" in target:
                continue
            dep = target_folder.get(target)
            if dep is None:
                if re.fullmatch(r"[a-z][a-z0-9_]*", target) and target not in ("dl", "m", "pthread", "rt"):
                    problems.append(f"{folder}: links {target}, which no folder defines")
                continue
            if dep != folder and dep in libs:
                edges[folder].setdefault(dep, f"links {target}")
        for path in own_files(root, folder, all_folders):
            try:
                text = open(path, encoding="utf-8", errors="replace").read()
            except OSError:
                continue
            for inc in INCLUDE.findall(text):
                owners = headers.get(inc, [])
                if not owners or folder in owners:
                    continue
                dep = sorted(owners)[0]
                edges[folder].setdefault(dep, f'includes "{inc}" in {os.path.relpath(path, root)}')

    rank = {}
    for folder in sorted(libs):
        rank[folder] = layer_of(folder, layers)
        if rank[folder] is None:
            problems.append(f"{folder}: in no layer of docs/architecture.md")
    for folder in sorted(libs):
        for dep, why in sorted(edges[folder].items()):
            if rank[folder] is not None and rank[dep] is not None and rank[dep] > rank[folder]:
                problems.append(f"{folder} (layer {rank[folder] + 1}) uses {dep} (layer {rank[dep] + 1}): {why}")

    # Cycles: the strongly connected components of more than one folder (Tarjan).
    index, low, stack, on_stack, comps = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                comps.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(libs):
        if v not in index:
            visit(v)
    for comp in comps:
        members = set(comp)
        lines = [f"  {a} -> {b}: {edges[a][b]}" for a in comp for b in sorted(edges[a]) if b in members]
        problems.append("cycle between " + ", ".join(comp) + "\n" + "\n".join(lines))

    for p in problems:
        print(f"depcheck: {p}")
    if problems:
        return 1
    print(f"depcheck: {len(libs)} library folders in {len(layers)} layers, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
