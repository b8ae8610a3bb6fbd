#!/usr/bin/env python3
"""A local HTTP server for upload tests.

Prints "port <n>" once it listens on 127.0.0.1, then one JSON line per request:
method, path, headers (in arrival order), the body's size and SHA-256, the
body itself (Base64) when it is at most 32 KiB, and, with --s3-secret,
whether the request carries a valid AWS Signature Version 4 for that secret,
checked here from the request as it arrived. Every request gets the scripted
answer; with --hang the server reads the request and never answers, and
reports {"closed": path} once the client closed the connection. The body
can come from a file (--body-file), and --content-length announces another
length than the body has (the connection closes after the body, so a longer
announcement is a cut download).
"""
import argparse
import base64
import hashlib
import hmac
import http.server
import json
import re
import sys
import threading

MAX_RECORDED_BODY = 32 * 1024


def sigv4_check(method, path, headers, secret):
    auth = headers.get("authorization", "")
    m = re.fullmatch(r"AWS4-HMAC-SHA256 Credential=([^/]+)/(\d{8})/([^/]+)/s3/aws4_request, "
                     r"SignedHeaders=([a-z0-9;-]+), Signature=([0-9a-f]{64})", auth)
    if not m:
        return {"valid": False, "reason": "malformed authorization"}
    _, date, region, signed, signature = m.groups()
    names = signed.split(";")
    if any(n not in headers for n in names):
        return {"valid": False, "reason": "a signed header was not sent"}
    canonical_headers = "".join(f"{n}:{headers[n].strip()}\n" for n in names)
    payload = headers.get("x-amz-content-sha256", "")
    canonical = f"{method}\n{path}\n\n{canonical_headers}\n{signed}\n{payload}"
    amz_date = headers.get("x-amz-date", "")
    scope = f"{date}/{region}/s3/aws4_request"
    to_sign = "AWS4-HMAC-SHA256\n{}\n{}\n{}".format(amz_date, scope, hashlib.sha256(canonical.encode()).hexdigest())

    def mac(key, msg):
        return hmac.new(key, msg.encode(), hashlib.sha256).digest()

    key = mac(mac(mac(mac(("AWS4" + secret).encode(), date), region), "s3"), "aws4_request")
    expected = hmac.new(key, to_sign.encode(), hashlib.sha256).hexdigest()
    return {"valid": hmac.compare_digest(expected, signature), "region": region, "date": date}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--body", default="")
    parser.add_argument("--s3-secret")
    parser.add_argument("--hang", action="store_true")
    parser.add_argument("--body-file")
    parser.add_argument("--content-length")
    args = parser.parse_args()
    out_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *unused):
            pass

        def handle_any(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length else b""
            pairs = [[k, v] for k, v in self.headers.items()]
            lower = {k.lower(): v for k, v in reversed(pairs)}
            # The test reads a line only after its request ended: a long one
            # would fill the pipe and stall the answer.
            record = {"method": self.command, "path": self.path, "headers": pairs,
                      "body_size": len(body), "body_sha256": hashlib.sha256(body).hexdigest()}
            if len(body) <= MAX_RECORDED_BODY:
                record["body"] = base64.b64encode(body).decode()
            if args.s3_secret is not None:
                record["sigv4"] = sigv4_check(self.command, self.path, lower, args.s3_secret)
            with out_lock:
                sys.stdout.write(json.dumps(record) + "\n")
                sys.stdout.flush()
            if args.hang:
                # Never answers; says when the client gave up on the request.
                try:
                    while self.connection.recv(65536):
                        pass
                except OSError:
                    pass
                with out_lock:
                    sys.stdout.write(json.dumps({"closed": self.path}) + "\n")
                    sys.stdout.flush()
                self.close_connection = True
                return
            payload = args.body.encode()
            if args.body_file is not None:
                with open(args.body_file, "rb") as f:
                    payload = f.read()
            self.send_response(args.status)
            length = args.content_length if args.content_length is not None else str(len(payload))
            self.send_header("Content-Length", length)
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(payload)

        do_GET = do_PUT = do_POST = do_HEAD = do_DELETE = handle_any

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    sys.stdout.write(f"port {server.server_address[1]}\n")
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
