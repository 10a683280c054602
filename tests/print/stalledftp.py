# An FTP server on loopback that takes every upload and then stops reading it, for the test of the
# upload's low-speed window. It answers just the commands the upload sends; prints its port.
import socket
import threading


def data_listener():
    listener = socket.socket()
    listener.bind(('127.0.0.1', 0))
    listener.listen(1)
    return listener


def serve(conn):
    stalled = []  # kept open and never read
    listener = None
    out = conn.makefile('wb', buffering=0)
    out.write(b'220 ready\r\n')
    for line in conn.makefile('rb'):
        verb = line.split(b' ', 1)[0].strip().upper()
        if verb == b'USER':
            out.write(b'331 password\r\n')
        elif verb == b'PASS':
            out.write(b'230 in\r\n')
        elif verb == b'PWD':
            out.write(b'257 "/" is current\r\n')
        elif verb in (b'CWD', b'DELE', b'RMD'):
            out.write(b'250 ok\r\n')
        elif verb == b'TYPE':
            out.write(b'200 ok\r\n')
        elif verb in (b'SIZE', b'MDTM'):
            out.write(b'550 no such file\r\n')
        elif verb == b'EPSV':
            listener = data_listener()
            out.write(b'229 passive (|||%d|)\r\n' % listener.getsockname()[1])
        elif verb == b'STOR' and listener:
            out.write(b'150 go on\r\n')
            data, _ = listener.accept()
            data.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            stalled.append(data)
        elif verb == b'QUIT':
            out.write(b'221 bye\r\n')
            break
        else:
            out.write(b'500 no\r\n')


server = socket.socket()
server.bind(('127.0.0.1', 0))
server.listen(8)
print(server.getsockname()[1], flush=True)
while True:
    client, _ = server.accept()
    threading.Thread(target=serve, args=(client,), daemon=True).start()
