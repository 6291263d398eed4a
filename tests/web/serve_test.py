#!/usr/bin/python3
"""tools/serve-web as a browser and a careless or hostile client meet it, on
127.0.0.1 only: its options are checked in one line, it sends the pre-compressed
file the client accepts with the cache lifetimes the page is built for, refuses
what lies outside its folder, lists nothing, answers GET and HEAD only, and
neither a thousand idle connections nor a slow one keep it from answering.

    serve_test.py REPO_DIR
"""
import http.client
import os
import resource
import socket
import subprocess
import sys
import tempfile
import time
import unittest

REPO = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
SERVE = os.path.join(REPO, "tools", "serve-web")
TIMEOUT = 3  # the server's --timeout in these tests
NAMED = "blastline.0123456789ab.wasm"

try:
    import aiohttp  # noqa: F401  (the server's library)
except ImportError:
    print("skipped: python3-aiohttp is not installed (tools/setup --web)")
    sys.exit(1 if os.environ.get("BLASTLINE_WEB_REQUIRED") else 77)


# Room for the thousand connections of this side.
_soft, _hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (max(_soft, min(_hard, 4096)), _hard))


def serve(folder, *args):
    proc = subprocess.Popen([SERVE, folder, "--host", "127.0.0.1", "--port", "0", *args],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    if not line.startswith("serving http://127.0.0.1:"):
        proc.kill()
        raise RuntimeError(f"the server did not start: {line!r} {proc.stderr.read()}")
    return proc, int(line.rsplit(":", 1)[1].strip(" /\n"))


def raw_request(port, text, timeout=5):
    """Sends `text` as it stands (paths unnormalised) and gives the status code."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(text.encode("latin-1"))
        reply = b""
        while b"\r\n" not in reply:
            part = s.recv(4096)
            if not part:
                break
            reply += part
    return int(reply.split(b" ", 2)[1]) if reply else None


class Options(unittest.TestCase):
    def test_bad_options_are_refused_in_one_line(self):
        for args in (["--port", "099999"], ["--port", "080"], ["--port", "65536"], ["--port", "-1"],
                     ["--port", "8o8o"], ["--host", ""]):
            for cmd in ([SERVE, tempfile.gettempdir(), *args], [os.path.join(REPO, "play"), "--web", *args]):
                with self.subTest(cmd=cmd[0], args=args):
                    r = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
                    self.assertNotEqual(r.returncode, 0)
                    self.assertEqual(r.stdout, "")
                    self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)
                    self.assertIn("--port" if "--port" in args else "--host", r.stderr)


class Serving(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        top = cls.tmp.name
        with open(os.path.join(top, "secret.txt"), "w") as f:
            f.write("outside the folder\n")
        web = cls.web = os.path.join(top, "web")
        os.makedirs(os.path.join(web, "sub"))
        files = {"index.html": b"<!doctype html>page\n", NAMED: b"\0asm-identity", NAMED + ".br": b"brotli-bytes",
                 NAMED + ".gz": b"gzip-bytes", "sub/inner.txt": b"inner\n", ".hidden": b"hidden\n"}
        for name, data in files.items():
            with open(os.path.join(web, name), "wb") as f:
                f.write(data)
        os.symlink(os.path.join(top, "secret.txt"), os.path.join(web, "out.txt"))
        os.symlink(os.path.join(web, "sub", "inner.txt"), os.path.join(web, "in.txt"))
        os.symlink(top, os.path.join(web, "up"))
        cls.proc, cls.port = serve(web, "--timeout", str(TIMEOUT))

    @classmethod
    def tearDownClass(cls):
        cls.proc.kill()
        cls.proc.communicate()
        cls.tmp.cleanup()

    def get(self, path, method="GET", headers=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        c.request(method, path, headers=headers or {})
        r = c.getresponse()
        body = r.read()
        c.close()
        return r, body

    def test_the_accepted_encoding_is_sent_with_its_type_and_lifetime(self):
        for accept, coding, body in (("br, gzip", "br", b"brotli-bytes"), ("gzip, deflate, br", "br", b"brotli-bytes"),
                                     ("gzip", "gzip", b"gzip-bytes"), ("br;q=0, gzip", "gzip", b"gzip-bytes"),
                                     ("*", "br", b"brotli-bytes"), ("", None, b"\0asm-identity"),
                                     ("identity", None, b"\0asm-identity")):
            with self.subTest(accept=accept):
                r, got = self.get("/" + NAMED, headers={"Accept-Encoding": accept})
                self.assertEqual(r.status, 200)
                self.assertEqual(got, body)
                self.assertEqual(r.getheader("Content-Encoding"), coding)
                self.assertEqual(r.getheader("Vary"), "Accept-Encoding")
                self.assertEqual(r.getheader("Content-Type"), "application/wasm")
                self.assertEqual(r.getheader("Cache-Control"), "public, max-age=31536000, immutable")

    def test_the_page_is_revalidated(self):
        r, body = self.get("/")
        self.assertEqual((r.status, body), (200, b"<!doctype html>page\n"))
        self.assertEqual(r.getheader("Cache-Control"), "no-cache")
        self.assertEqual(r.getheader("Content-Type"), "text/html; charset=utf-8")
        again, body = self.get("/index.html", headers={"If-None-Match": r.getheader("ETag")})
        self.assertEqual((again.status, body), (304, b""))

    def test_only_files_inside_the_folder_are_served(self):
        self.assertEqual(self.get("/in.txt")[1], b"inner\n")  # a symlink that stays inside
        for path in ("/sub", "/sub/", "/up/secret.txt", "/out.txt", "/.hidden", "/%2e%2e/secret.txt",
                     "/sub/%2e%2e/%2e%2e/secret.txt", "/%252e%252e/secret.txt", "/a%00b", "/sub%5cinner.txt",
                     "/missing.js"):
            with self.subTest(path=path):
                r, body = self.get(path)
                self.assertEqual(r.status, 404)
                self.assertNotIn(b"outside", body)
        for path in ("/../secret.txt", "/sub/../../secret.txt", "/..\\secret.txt"):
            with self.subTest(raw=path):
                self.assertEqual(raw_request(self.port, f"GET {path} HTTP/1.1\r\nHost: x\r\n\r\n"), 404)

    def test_get_and_head_only(self):
        r, body = self.get("/", method="HEAD")
        self.assertEqual((r.status, body), (200, b""))
        self.assertEqual(r.getheader("Content-Length"), str(len(b"<!doctype html>page\n")))
        for method in ("POST", "PUT", "DELETE", "OPTIONS"):
            with self.subTest(method=method):
                r, _ = self.get("/", method=method)
                self.assertEqual(r.status, 405)
                self.assertEqual(r.getheader("Allow"), "GET, HEAD")

    def test_idle_and_slow_connections_do_not_hold_it(self):
        idle, slow = [], None
        try:
            for _ in range(1000):
                idle.append(socket.create_connection(("127.0.0.1", self.port), timeout=5))
            slow = socket.create_connection(("127.0.0.1", self.port), timeout=TIMEOUT + 5)
            slow.sendall(b"GET / HT")
            start = time.monotonic()
            r, body = self.get("/")
            self.assertEqual((r.status, body), (200, b"<!doctype html>page\n"))
            # The server lets them all go once their time is up.
            for s in idle[:50] + [slow]:
                s.settimeout(max(0.1, TIMEOUT + 5 - (time.monotonic() - start)))
                try:
                    self.assertEqual(s.recv(1), b"")
                except ConnectionResetError:
                    pass
            self.assertLess(time.monotonic() - start, TIMEOUT + 5)
        finally:
            for s in idle + ([slow] if slow else []):
                s.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
