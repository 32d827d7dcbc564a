#!/usr/bin/env python3
"""Fails when a `co_await` sits inside a conditional expression, a short-circuit operand or the
argument list of a call.

  scripts/check-await-statements.py [ROOT]

GCC 12 destroys a temporary of such an await twice (`a ? co_await f() : b`, `x && co_await g()`,
`h(co_await f())`): a double free or a crash at run time, never a compile error. Every await goes
into a statement of its own (`auto v = co_await f();`, `co_await f();`, `co_return co_await f();`,
`if (co_await f())`, `for (auto x : co_await f())`) and the results are combined afterwards.

Comments, string and character literals are blanked first, so an expression may span any number
of lines.
"""
import os
import re
import sys

SCANNED = ('app', 'packages', 'host', 'tools', 'tests')
EXTENSIONS = ('.h', '.hpp', '.cpp', '.cc')

# A parenthesis after one of these opens no call.
NOT_CALLS = {'if', 'while', 'for', 'switch', 'return', 'co_return', 'co_await', 'co_yield', 'sizeof',
             'alignof', 'decltype', 'noexcept', 'catch', 'throw', 'case', 'else', 'do', 'and', 'or',
             'not', 'new', 'delete', 'requires', 'static_assert'}
# The parenthesis of these statements holds a condition or loop header, not arguments.
STATEMENTS = {'if', 'while', 'for', 'switch'}
# Operators that split an expression into separately awaited parts; compound ones are one token.
TOKEN = re.compile(r'[A-Za-z_]\w*|\d[\w.]*|::|->\*?|&&|\|\||<<=|>>=|[-+*/%&|^!=<>]=|\+\+|--|<<|>>|\S')
CONDITIONAL = {'?', '&&', '||', 'and', 'or'}


def blank(text):
    """The text with comments and literals replaced by spaces; line breaks are kept."""
    out = []
    i, n = 0, len(text)

    def spaces(chunk):
        return re.sub(r'[^\n]', ' ', chunk)

    while i < n:
        c = text[i]
        if text.startswith('//', i):
            end = text.find('\n', i)
            end = n if end < 0 else end
            out.append(spaces(text[i:end]))
            i = end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            out.append(spaces(text[i:end]))
            i = end
        elif c == '"' or c == "'":
            raw = c == '"' and re.search(r'(?<!\w)(?:u8|[uUL])?R$', text[max(0, i - 4):i]) is not None
            if raw:
                paren = text.find('(', i)
                delimiter = ')' + text[i + 1:paren] + '"'
                end = text.find(delimiter, paren)
                end = n if end < 0 else end + len(delimiter)
            elif c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum() \
                    and re.search(r'\b\d[\w\']*$', text[:i]):
                out.append(' ')  # a digit separator
                i += 1
                continue
            else:
                end = i + 1
                while end < n and text[end] != c and text[end] != '\n':
                    end += 2 if text[end] == '\\' else 1
                end = min(n, end + 1)
            out.append(c + spaces(text[i + 1:end - 1]) + c if end - i >= 2 else spaces(text[i:end]))
            i = end
        elif c == '#' and (i == 0 or text[text.rfind('\n', 0, i) + 1:i].strip() == ''):
            # A preprocessor line, with its continuations.
            end = i
            while True:
                end = text.find('\n', end)
                if end < 0 or text[end - 1] != '\\':
                    break
                end += 1
            end = n if end < 0 else end
            out.append(spaces(text[i:end]))
            i = end
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def tokens(text):
    line_starts = [0]
    for match in re.finditer('\n', text):
        line_starts.append(match.end())
    result = []
    line = 0
    for match in TOKEN.finditer(text):
        while line + 1 < len(line_starts) and line_starts[line + 1] <= match.start():
            line += 1
        result.append((match.group(), line + 1))
    return result


def findings(text):
    """(line, reason) for every await that is not a statement of its own."""
    toks = tokens(blank(text))
    # For each token: the index of the bracket it sits in (or -1), and the bracket's partner.
    parent, partner, stack = [], {}, []
    for index, (tok, _) in enumerate(toks):
        if tok in (')', ']', '}'):
            if stack:
                partner[stack.pop()] = index
        parent.append(stack[-1] if stack else -1)
        if tok in ('(', '[', '{'):
            stack.append(index)
    for index in range(len(toks)):
        if toks[index][0] == 'co_await':
            reason = check(toks, parent, partner, index)
            if reason:
                yield toks[index][1], reason


def segment(toks, parent, partner, index, opener, in_for):
    """The tokens at index's level around it, up to the edges of its expression."""
    level = parent[index]
    stops = {';', ',', '=', '{', '}', 'return', 'co_return', 'co_yield', 'throw', 'else', 'do'}
    if in_for:
        stops = stops | {':'}  # the range of a range-for is an expression of its own
    found = []
    end = partner.get(opener, len(toks)) if opener >= 0 else len(toks)
    for step, limit in ((-1, opener), (1, end)):
        i = index + step
        while i != limit and 0 <= i < len(toks):
            if parent[i] == level:
                if toks[i][0] in stops:
                    break
                found.append(toks[i][0])
            i += step
    return found


def check(toks, parent, partner, index):
    inner = index
    while True:
        opener = parent[inner]
        before = toks[opener - 1][0] if opener > 0 else ''
        in_for = opener >= 0 and toks[opener][0] == '(' and before == 'for'
        around = segment(toks, parent, partner, inner, opener, in_for)
        if '?' in around:
            return 'in a conditional expression'
        if any(tok in CONDITIONAL for tok in around):
            return 'in a short-circuit operand'
        if opener < 0 or toks[opener][0] == '{':
            return None
        if toks[opener][0] == '(':
            if before in STATEMENTS:
                return None
            if before in NOT_CALLS:
                pass
            elif re.match(r'[A-Za-z_]\w*$', before) or before in ('>', ')', ']'):
                return 'in an argument list'
        # A grouping parenthesis or a subscript: the expression goes on outside it.
        inner = opener


def scan(root):
    failures = []
    for top in SCANNED:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d not in ('node_modules', 'build'))
            for name in sorted(files):
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding='utf-8', errors='replace') as source:
                    text = source.read()
                if 'co_await' not in text:
                    continue
                for line, reason in findings(text):
                    failures.append(f'{os.path.relpath(path, root)}:{line}: co_await {reason}; '
                                    f'await in a statement of its own, then combine')
    return failures


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    failures = scan(root)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
