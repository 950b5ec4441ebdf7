#!/usr/bin/env bash
# An IMAP server for the mailbox import tests: dovecot on loopback with its own configuration,
# a static password database holding one test account, and Maildir mailboxes under DIR. Plain
# IMAP on 127.0.0.1 (no STARTTLS); IMAP over TLS on 127.0.0.2, same port, with a self-signed
# certificate made here. Usage: imap_peer.sh DIR. Writes DIR/env (VELMORA_TEST_IMAP_URL, the
# account's INBOX URL with its password; VELMORA_TEST_IMAP_HOST, VELMORA_TEST_IMAPS_HOST,
# VELMORA_TEST_IMAP_PORT, VELMORA_TEST_IMAP_USER, VELMORA_TEST_IMAP_PASSWORD,
# VELMORA_TEST_IMAP_CA, the certificate) once the server answers, and runs in the foreground.
set -euo pipefail
dir=$(cd "$1" && pwd)
user=velmora
password=imap-peer-secret
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
me=$(id -un)
# Neither login processes nor mail access may run as root: a root caller lends them the
# package's own accounts.
login_user=$me
mail_uid=$(id -u)
mail_gid=$(id -g)
if [[ $mail_uid == 0 ]]; then
  login_user=dovenull
  mail_uid=$(id -u dovecot)
  mail_gid=$(id -g dovecot)
fi
mkdir -p "$dir/run" "$dir/state" "$dir/mail"
chmod 755 "$dir" "$dir/run"
chown "$mail_uid:$mail_gid" "$dir/mail"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.2" \
  -addext "subjectAltName=IP:127.0.0.2" -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
cat >"$dir/dovecot.conf" <<CONF
protocols = imap
listen = 127.0.0.1
base_dir = $dir/run
state_dir = $dir/state
instance_name = velmora-imap-$port
default_internal_user = $me
default_internal_group = $(id -gn)
default_login_user = $login_user
first_valid_uid = 0
ssl = yes
ssl_cert = <$dir/cert.pem
ssl_key = <$dir/key.pem
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
log_path = $dir/dovecot.log
mail_location = maildir:$dir/mail/%u
passdb {
  driver = static
  args = user=$user password=$password
}
userdb {
  driver = static
  args = uid=$mail_uid gid=$mail_gid home=$dir/mail/%u
}
service imap-login {
  inet_listener imap {
    address = 127.0.0.1
    port = $port
  }
  inet_listener imaps {
    address = 127.0.0.2
    port = $port
  }
  chroot =
}
local 127.0.0.1 {
  ssl = no
}
service anvil {
  chroot =
}
CONF
{
  echo "VELMORA_TEST_IMAP_URL=imap://$user:$password@127.0.0.1:$port/INBOX"
  echo "VELMORA_TEST_IMAP_HOST=127.0.0.1"
  echo "VELMORA_TEST_IMAPS_HOST=127.0.0.2"
  echo "VELMORA_TEST_IMAP_PORT=$port"
  echo "VELMORA_TEST_IMAP_USER=$user"
  echo "VELMORA_TEST_IMAP_PASSWORD=$password"
  echo "VELMORA_TEST_IMAP_CA=$dir/cert.pem"
} >"$dir/env.tmp"
(
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      mv "$dir/env.tmp" "$dir/env"
      exit 0
    fi
    sleep 0.1
  done
) &
exec dovecot -F -c "$dir/dovecot.conf"
