# A laboratory's FTP server on loopback for the upload tests: users "lab" (read-write, password
# "lab pass") and "ro" (read-only), anonymous with write access below "incoming". Serves the root
# folder given as argv[1], logs every command to argv[2] and prints the port it got. With argv[3],
# every password is answered after that many seconds, right or wrong (a server that looks the user
# up slowly); else a wrong one after pyftpdlib's usual 3 s and a right one at once.
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, log = sys.argv[1], sys.argv[2]
logging.basicConfig(filename=log, level=logging.DEBUG, format='%(message)s')
os.makedirs(os.path.join(root, 'incoming'), exist_ok=True)
authorizer = DummyAuthorizer()
authorizer.add_user('lab', 'lab pass', root, perm='elradfmwMT')
authorizer.add_user('ro', 'ro pass', root, perm='elr')
authorizer.add_anonymous(root, perm='elr')
authorizer.override_perm('anonymous', os.path.join(root, 'incoming'), perm='elradfmwMT', recursive=True)


class SlowLogon(FTPHandler):
    delay = float(sys.argv[3]) if len(sys.argv) > 3 else 0
    auth_failed_timeout = delay

    def handle_auth_success(self, home, password, msg_login):
        # Taken off the loop while "looking up", as pyftpdlib does for a wrong password.
        self.del_channel()

        def answer():
            self.add_channel()
            if not getattr(self, '_closed', False):
                FTPHandler.handle_auth_success(self, home, password, msg_login)

        self.ioloop.call_later(self.delay, answer, _errback=self.handle_error)


handler = SlowLogon if len(sys.argv) > 3 else FTPHandler
handler.authorizer = authorizer
handler.permit_foreign_addresses = False
server = FTPServer(('127.0.0.1', 0), handler)
print(server.address[1], flush=True)
server.serve_forever()
