#!/usr/bin/env python3
"""Shows that scripts/check-await-statements.py refuses every await inside an expression and
lets every await of a statement of its own pass."""
import os
import runpy
import sys
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', '..', 'scripts', 'check-await-statements.py')
checker = types.SimpleNamespace(**runpy.run_path(SCRIPT))

REFUSED = {
    'conditional': 'const auto id = self ? co_await session.userId() : std::nullopt;',
    'conditional else branch': 'const bool on = x ? false : co_await m->isVideoOn();',
    'conditional on the await': 'int n = co_await count() ? 1 : 2;',
    'and operand': 'if (fresh.isEmpty() && co_await unreachable()) {}',
    'or operand': 'if (!co_await recorder.hasPermission() || !guard) {}',
    'and word': 'ok = ready and co_await check();',
    'argument': 'answer.emplace(co_await service.like(id, token));',
    'second argument': 'f(1, co_await g());',
    'template call argument': 'auto v = std::move<int>(co_await g());',
    'grouped operand': 'const bool b = a && (co_await g()).isEmpty();',
    'return': 'co_return self ? co_await load() : Json();',
    'multi-line conditional': 'const std::optional<QString> userId = self\n    ? co_await UserSession::instance()\n          .userId()\n    : std::nullopt;',
    'multi-line argument': 'show(\n    tr("x"),\n    co_await\n        ask());',
    'multi-line and': 'if (first\n    && co_await second()) {\n}',
}

ALLOWED = {
    'statement': 'co_await f();',
    'declaration': 'const auto token = co_await session.token();',
    'rvalue reference': 'auto&& v = co_await g();',
    'assignment': 'answer = co_await service.like(id, token);',
    'grouped member call': 'const QString id = (co_await session.userId()).value_or(QString());',
    'if condition': 'if (co_await shouldShow()) {}',
    'else if condition': 'if (a) {} else if (co_await registerDevice()) {}',
    'init statement': 'if (const auto t = co_await token(); t && !t->isEmpty()) {}',
    'range for': 'for (auto&& item : co_await list()) {}',
    'return': 'co_return co_await load();',
    'conditions in the awaited call': 'co_await load(a && b, c ? d : e);',
    'lambda body in an argument': 'connect(x, &X::y, [&]() -> QCoro::Task<> { co_await f(); });',
    'combined afterwards': 'const bool p = co_await hasPermission();\nif (!p || !guard) {}',
    'comment': '// self ? co_await f() : x\nint a = 1;',
    'block comment': '/* g(co_await f())\n && co_await h() */ int a = 1;',
    'string': 'log("a ? co_await f() : b");',
    'raw string': 'auto s = R"JS(f(co_await g()) && x)JS";',
    'character': "char c = '?'; auto v = co_await f();",
    'digit separator': "int n = 1'000; auto v = co_await f();",
}


def lines_found(snippet):
    return [line for line, _ in checker.findings('QCoro::Task<> run()\n{\n' + snippet + '\n}\n')]


class AwaitStatements(unittest.TestCase):
    def test_refused(self):
        for name, snippet in REFUSED.items():
            with self.subTest(name):
                self.assertEqual(len(lines_found(snippet)), 1, snippet)

    def test_allowed(self):
        for name, snippet in ALLOWED.items():
            with self.subTest(name):
                self.assertEqual(lines_found(snippet), [], snippet)

    def test_line_of_the_await(self):
        # Two lines of the function's own before the snippet; the await is on its third line.
        self.assertEqual(lines_found(REFUSED['multi-line conditional']), [4])

    def test_scan_names_the_file(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, 'app', 'x'))
            with open(os.path.join(root, 'app', 'x', 'y.cpp'), 'w') as source:
                source.write('void f()\n{\n    g(co_await h());\n}\n')
            with open(os.path.join(root, 'app', 'x', 'z.cpp'), 'w') as source:
                source.write('void f()\n{\n    co_await h();\n}\n')
            failures = checker.scan(root)
        self.assertEqual(len(failures), 1)
        self.assertTrue(failures[0].startswith(os.path.join('app', 'x', 'y.cpp') + ':3: '), failures[0])


if __name__ == '__main__':
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
