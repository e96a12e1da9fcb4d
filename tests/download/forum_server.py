#!/usr/bin/env python3
"""A skin forum on this machine for the download tests.

Usage: forum_server.py SKIN_FOLDER RELEASE_FILE

Listens on a free port of 127.0.0.1 and prints the port on its first output line. Attachment
addresses (/forums/viewthread.php?action=attachment&aid=ID&fname=NAME) answer by their ID:
  skin      the skin archive (the plain files of SKIN_FOLDER but user.ini), sized
  unsized   the same archive without a size, ended by closing the connection
  held      the first half of the archive, the rest once RELEASE_FILE exists
  text      a web page instead of an archive
  missing   404
  huge      announces one byte more than 64 MB
  endless   zeros without a size, until the client goes
  stall     a few bytes of an announced kilobyte, then nothing for two minutes
  cut       half the archive, then the connection closes
  to-http   a redirect to the skin over plain http
  empty     an archive without entries
  readme    an archive holding only a readme
  wrapped   the skin archive with every file in one folder, Copper/
  deep      no skin: one file below 20,009 nested folders
  nested    no skin: 300 files, each below 3,000 nested folders
"""

import http.server
import io
import os
import sys
import time
import urllib.parse
import zipfile

CAP = 64 * 1024 * 1024


def zip_of(entries):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, content in entries:
            archive.writestr(name, content)
    return data.getvalue()


def skin_files(folder):
    entries = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and name != "user.ini":
            with open(path, "rb") as file:
                entries.append((name, file.read()))
    return entries


class Forum(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    archive = b""
    files = []
    release = ""

    def log_message(self, *args):
        pass

    def head(self, status, length=None, kind="application/zip", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        if length is None:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(length))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()

    def do_GET(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        answer = getattr(self, "answer_" + query.get("aid", [""])[0].replace("-", "_"), None)
        try:
            if answer is None:
                self.answer_missing()
            else:
                answer()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def answer_skin(self):
        self.send_archive(self.archive)

    def answer_unsized(self):
        self.head(200)
        for at in range(0, len(self.archive), 4096):
            self.wfile.write(self.archive[at:at + 4096])

    def answer_held(self):
        half = len(self.archive) // 2
        self.head(200, len(self.archive))
        self.wfile.write(self.archive[:half])
        self.wfile.flush()
        for _ in range(2400):
            if os.path.exists(self.release):
                break
            time.sleep(0.05)
        self.wfile.write(self.archive[half:])

    def answer_text(self):
        page = b"<html><body>Please log in to download attachments.</body></html>"
        self.head(200, len(page), "text/html")
        self.wfile.write(page)

    def answer_missing(self):
        page = b"<html><body>No such attachment.</body></html>"
        self.head(404, len(page), "text/html")
        self.wfile.write(page)

    def answer_huge(self):
        self.head(200, CAP + 1)
        zeros = bytes(65536)
        for _ in range(CAP // len(zeros) + 1):
            self.wfile.write(zeros)

    def answer_endless(self):
        self.head(200)
        zeros = bytes(65536)
        for _ in range(4 * CAP // len(zeros)):
            self.wfile.write(zeros)

    def answer_stall(self):
        self.head(200, 1024)
        self.wfile.write(b"PK\x03\x04")
        self.wfile.flush()
        time.sleep(120)

    def answer_cut(self):
        self.head(200, len(self.archive))
        self.wfile.write(self.archive[:len(self.archive) // 2])
        self.wfile.flush()
        self.close_connection = True

    def send_archive(self, archive):
        self.head(200, len(archive))
        self.wfile.write(archive)

    def answer_empty(self):
        self.send_archive(zip_of([]))

    def answer_readme(self):
        self.send_archive(zip_of([("README.txt", "A skin is coming soon.\n")]))

    def answer_wrapped(self):
        self.send_archive(zip_of([("Copper/" + name, data) for name, data in self.files]))

    def answer_deep(self):
        self.send_archive(zip_of([("d/" * 20009 + "f.txt", "x")]))

    def answer_nested(self):
        self.send_archive(zip_of([("n%d/" % i + "d/" * 2999 + "f.txt", "x") for i in range(300)]))

    def answer_to_http(self):
        target = "http://%s/forums/viewthread.php?action=attachment&aid=skin&fname=Neon.zip" % (
            self.headers.get("Host"))
        self.head(302, 0, "text/html", [("Location", target)])


def main():
    Forum.files = skin_files(sys.argv[1])
    Forum.archive = zip_of(Forum.files)
    Forum.release = sys.argv[2]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Forum)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
