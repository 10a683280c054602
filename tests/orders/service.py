#!/usr/bin/python3
"""A stand-in ordering service for the client's tests, on loopback only.

  service.py certificates DIR
      makes throw-away certificates with the openssl tool: ca.pem (the test CA), server.pem/.key
      (localhost and 127.0.0.1, signed by it), wrong.pem/.key (wrong.example, signed by it) and
      other.pem/.key (localhost and 127.0.0.1, signed by another CA, other-ca.pem).
  service.py serve --host ADDRESS --port-file FILE --scenario FILE --log FILE [--cert PEM --key KEY]
      answers HTTP/1.1 (HTTPS with a certificate) on ADDRESS, a free port written to the port file,
      until its standard input ends (the test that started it has gone, however it ended).

The scenario file is JSON read at each request: {target: answer}, the target matched first as sent,
then without its query; an answer is {"status", "reason", "type", "body", "base64" (binary bytes in
place of the body), "repeat" (the body is sent that many times), "headers" {name: value},
"transfer"}. Transfers: "length" (Content-Length, the default), "chunked", "close" (no length, ends
with the connection), "zero" (Content-Length 0, no body), "trickle" (one byte every "interval"
seconds), "short" (a Content-Length above what is sent, then the connection ends). A target without
an answer gets 200 "OK", text/plain "ok". Each request is appended to the log as a JSON line:
method, raw target, version, headers (as [name, value] pairs in order) and body (bytes as Latin-1
text).
"""
import argparse
import base64
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time

CHUNK = 1 << 16


def openssl(*args, cwd):
    subprocess.run(['openssl', *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(folder, name):
    openssl('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=' + name,
            '-keyout', name + '.key', '-out', name + '.pem', cwd=folder)


def make_server(folder, name, ca, alt_names):
    with open(os.path.join(folder, name + '.ext'), 'w') as ext:
        ext.write('subjectAltName=' + alt_names + '\n')
    openssl('req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=' + name, '-keyout', name + '.key',
            '-out', name + '.csr', cwd=folder)
    openssl('x509', '-req', '-in', name + '.csr', '-CA', ca + '.pem', '-CAkey', ca + '.key', '-CAcreateserial',
            '-days', '2', '-extfile', name + '.ext', '-out', name + '.pem', cwd=folder)


def certificates(folder):
    make_ca(folder, 'ca')
    make_ca(folder, 'other-ca')
    make_server(folder, 'server', 'ca', 'DNS:localhost,IP:127.0.0.1')
    make_server(folder, 'wrong', 'ca', 'DNS:wrong.example')
    make_server(folder, 'other', 'other-ca', 'DNS:localhost,IP:127.0.0.1')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.answer()

    def read_body(self):
        length = int(self.headers.get('Content-Length') or 0)
        return self.rfile.read(length) if length else b''

    def record(self, body):
        entry = {'method': self.command, 'target': self.path, 'version': self.request_version,
                 'headers': [[k, v] for k, v in self.headers.items()], 'body': body.decode('latin-1')}
        with Handler.lock, open(self.server.log, 'a') as log:
            log.write(json.dumps(entry) + '\n')

    def scenario(self):
        try:
            with open(self.server.scenario) as f:
                answers = json.load(f)
        except FileNotFoundError:
            answers = {}
        return answers.get(self.path) or answers.get(self.path.split('?')[0]) or {}

    def answer(self):
        self.record(self.read_body())
        a = self.scenario()
        body = base64.b64decode(a['base64']) if 'base64' in a else a.get('body', 'ok').encode('utf-8')
        body *= a.get('repeat', 1)
        transfer = a.get('transfer', 'length')
        self.send_response(a.get('status', 200), a.get('reason', 'OK'))
        self.send_header('Content-Type', a.get('type', 'text/plain'))
        for name, value in a.get('headers', {}).items():
            self.send_header(name, value)
        try:
            if transfer == 'chunked':
                self.send_header('Transfer-Encoding', 'chunked')
                self.end_headers()
                for at in range(0, len(body), CHUNK):
                    part = body[at:at + CHUNK]
                    self.wfile.write(b'%x\r\n%s\r\n' % (len(part), part))
                self.wfile.write(b'0\r\n\r\n')
            elif transfer == 'close':
                self.send_header('Connection', 'close')
                self.end_headers()
                self.wfile.write(body)
                self.close_connection = True
            elif transfer == 'zero':
                self.send_header('Content-Length', '0')
                self.end_headers()
            elif transfer == 'short':
                self.send_header('Content-Length', str(len(body) + 100))
                self.end_headers()
                self.wfile.write(body)
                self.close_connection = True
            elif transfer == 'trickle':
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                for byte in body:
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
                    time.sleep(a.get('interval', 1))
            else:
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True


def serve(args):
    server = http.server.ThreadingHTTPServer((args.host, 0), Handler)
    server.daemon_threads = True
    server.scenario = args.scenario
    server.log = args.log
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(args.port_file + '.part', 'w') as f:
        f.write(str(server.server_address[1]))
    os.replace(args.port_file + '.part', args.port_file)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.buffer.read()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest='command', required=True)
    make = sub.add_parser('certificates')
    make.add_argument('folder')
    run = sub.add_parser('serve')
    for name in ('--host', '--port-file', '--scenario', '--log'):
        run.add_argument(name, required=True)
    run.add_argument('--cert')
    run.add_argument('--key')
    args = parser.parse_args()
    if args.command == 'certificates':
        certificates(args.folder)
    else:
        serve(args)


if __name__ == '__main__':
    sys.exit(main())
