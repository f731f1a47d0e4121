// The rows of the credential judgement's tables: lines as common tools print them (git, printenv, ssh-keygen,
// openssl, npm, aws, kubectl, curl -v, node, Python, PostgreSQL and MySQL, Redis, GitHub Actions, docker), with
// generated random values standing where a real secret would, and what of each may be shown.

#include "LumarcCoreTests/Credentials/CredentialTableRows.hpp"

#include <fstream>
#include <sstream>

namespace lumarc::credentialrows {

const std::vector<SecretLine>& secretLines() {
  static const std::vector<SecretLine> lines = {
      {"printenv, a passphrase of several words", "GPG_PASSPHRASE=correct horse battery staple",
       "GPG_PASSPHRASE=<redacted>"},
      {"printenv, a key nobody named", "DEEPSEEK=sk-2e6ff5811e9da1dd4b44ef6d133e76c3", "DEEPSEEK=<redacted>"},
      {"printenv, a prefix of a service nobody listed", "ACME=acme_live_x0ccKdWCNks0V7xiXbwkj9BClC21WECy",
       "ACME=<redacted>"},
      {"git config -l, a token in the remote",
       "remote.origin.url=https://x-access-token:In7IKaezkRlTosCjxmYN7GLUz7raVHPhlV0l@github.com/acme/"
       "app.git",
       "remote.origin.url=https://x-access-token:<redacted>@github.com/acme/app.git"},
      {".npmrc", "//npm.example.com/:_authToken=aZto5L8FYEeqi5m4DGF95DhboL3h8hlKQ2qW",
       "//npm.example.com/:_authToken=<redacted>"},
      {"kubectl config view --raw, token", "    token: iDLnAzfLeApNlRKURMIEmn6FmRHVwSke",
       "    token: <redacted>"},
      {"kubectl config view --raw, password", "    password: hunter22", "    password: <redacted>"},
      {"kubectl create secret -o yaml", "  password: UzNjcjN0UHc=", "  password: <redacted>"},
      {"curl -v, a bearer header", "> Authorization: Bearer KULYqNsM3lUVSjUC4knq8PDPAcwE85It",
       "> Authorization: <redacted>"},
      {"curl -v, an apikey header", "> apikey: aYwIrFUnIO02tIG8mSulkVBH5Ei0Tz", "> apikey: <redacted>"},
      {"curl -v, a query key", "> GET /?api_key=LDvstRFjg0UNczg6e&page=2 HTTP/1.1",
       "> GET /?api_key=<redacted>&page=2 HTTP/1.1"},
      {"curl, an apikey header in a quoted -H",
       "curl -s -H 'apikey: 9ubda8u9iivKA0Tr521SF4ymSrUkT7' https://api.example.io/v1",
       "curl -s -H 'apikey: <redacted>' https://api.example.io/v1"},
      {"curl, a header in double quotes",
       "curl -H \"X-Auth: lz6DMPluYapAaOOYuWTG3id0\" https://api.example.io",
       "curl -H \"X-Auth: <redacted>\" https://api.example.io"},
      {"node's util.inspect", "{ user: 'app', password: 'Xq7Lm2Pz', port: 5432, token: 83920174 }",
       "{ user: 'app', password: <redacted>, port: 5432, token: <redacted> }"},
      {"a Python dict",
       "{'user': 'app', 'password': 'Xq7Lm2Pz', 'port': 5432, 'api_key': 774412093381, 'debug': True, "
       "'secret': None}",
       "{'user': 'app', 'password': <redacted>, 'port': 5432, 'api_key': <redacted>, 'debug': True, "
       "'secret': None}"},
      {"json.dumps, a number", "{\"password\": 83921774, \"user\": \"svc\"}",
       "{\"password\": <redacted>, \"user\": \"svc\"}"},
      {"a YAML flow map, a number", "db: {user: app, password: 55120938}",
       "db: {user: app, password: <redacted>}"},
      {"redis.conf", "requirepass QnZeq8UuB862HZc4zAs3zV0C", "requirepass <redacted>"},
      {"redis.conf, replica", "masterauth ZerEegEdklRv8o6j5mvw", "masterauth <redacted>"},
      {"MySQL", "CREATE USER 'app'@'%' IDENTIFIED BY 'Bk3b1Ntlbd42aS';",
       "CREATE USER 'app'@'%' IDENTIFIED BY <redacted>;"},
      {"MySQL with a plugin", "ALTER USER bob IDENTIFIED WITH caching_sha2_password BY '1qShvcLqD83s';",
       "ALTER USER bob IDENTIFIED WITH caching_sha2_password BY <redacted>;"},
      {"PostgreSQL", "ALTER ROLE app WITH LOGIN PASSWORD '7cDHdmfZZ0IQtb5G';",
       "ALTER ROLE app WITH LOGIN PASSWORD <redacted>;"},
      {"my.cnf", "password = Tr0ub4dor&3", "password = <redacted>"},
      {".pypirc", "password = pypi-9epObrntoaqDmW4Z4eXTL9e2feEnQ1xpbyTwcNHdqD5frWQjXqQUXK5W0nIo",
       "password = <redacted>"},
      {"openssl rand -base64 32", "UcQbQJIl5fVtx4FWaAkqvt1FyiY6KS3GoV/B6vuxzxA=", "<redacted>"},
      {"a chat bot's webhook",
       "POST https://open.feishu.cn/open-apis/bot/v2/hook/b6a9d187-5877-1184-a240-0eb8b4d48fbb",
       "POST https://open.feishu.cn/open-apis/bot/v2/hook/<redacted>"},
      {"a Mattermost webhook", "https://chat.example.org/hooks/wnwb54qq0ien9e92bg0xr588bu",
       "https://chat.example.org/hooks/<redacted>"},
      {"a Teams webhook",
       "https://acme.webhook.office.com/webhookb2/"
       "95d1da76-e647-9e4c-aea7-4945fc19d6ea@6d2db971-3b17-5b83-c043-d7e800c9019c/IncomingWebhook/"
       "1535d6c8be0fc9902afeb6bf17be6626/1a1a5a50-aced-363a-0a59-425545ac022e",
       "https://acme.webhook.office.com/webhookb2/<redacted>"},
      {"docker run -e", "docker run -e POSTGRES_PASSWORD=ucYJxnPH8JRZtN postgres:16",
       "docker run -e POSTGRES_PASSWORD=<redacted> postgres:16"},
      {"a key nobody listed, in prose", "token saved: zpk_ikOwpYVVdhtWzbElmj203BpTVAu2PJgqD6h7",
       "token saved: <redacted>"},
      {"a bare random run", "created tAdORN4XytBzUJZo9pMoxNs5rCVaIzgG89bFXlP8", "created <redacted>"},
      {"aws credentials file", "aws_secret_access_key = LJ190mwmdV1sMkdgfe5DBuNdhClFKUaAMtSkViZY",
       "aws_secret_access_key = <redacted>"},
      {"mysql --password=", "mysql -u root --password=HUBWu7l2GC1r shop",
       "mysql -u root --password=<redacted> shop"},
      {"a connection string", "pg_dump 'postgresql://app:DpwnedhEjHriJWmI@db:5432/app'",
       "pg_dump 'postgresql://app:<redacted>@db:5432/app'"},
      {"requests headers as Python prints them",
       "{'Authorization': 'Bearer K39RpnwZdCi7LReqg16x1n7P1F0jnG7A', 'Accept': 'application/json'}",
       "{'Authorization': 'Bearer <redacted>', 'Accept': 'application/json'}"},
      {"a passphrase label", "Passphrase: tangerine ocean pillow", "Passphrase: <redacted>"},
      {"a compound name ending in a credential word", "db_password: XKLy1QWXDC", "db_password: <redacted>"},
      {"a number beside a secret in YAML", "  client_secret: 998877665544", "  client_secret: <redacted>"},
      {"a path segment of an unknown push service", "https://api.day.app/NhPFtZs2C1iLtXQnrKd9aX/hello",
       "https://api.day.app/<redacted>/hello"},
      {"ldapsearch -w", "ldapsearch -x -H ldap://ldap.example.com -D \"cn=admin,dc=example,dc=com\" -w Xk9mP2vL -b dc=example",
       "ldapsearch -x -H ldap://ldap.example.com -D \"cn=admin,dc=example,dc=com\" -w <redacted> -b dc=example"},
      {"keytool -storepass", "keytool -list -keystore app.jks -storepass Qw7rT2pX", "keytool -list -keystore app.jks -storepass <redacted>"},
      {"openssl -passout", "openssl pkcs12 -export -in c.pem -inkey k.pem -out k.p12 -passout pass:Zp4xL8q",
       "openssl pkcs12 -export -in c.pem -inkey k.pem -out k.p12 -passout <redacted>"},
      {"sqlcmd -P", "sqlcmd -S db -U sa -P Yu6vB3nM -Q \"SELECT 1\"", "sqlcmd -S db -U sa -P <redacted> -Q \"SELECT 1\""},
      {"a key of a service nobody listed beside its header", "X-Service-Token: 2924b8ad",
       "X-Service-Token: <redacted>"},
      {"git remote -v, a model hub's token in the address",
       "origin\thttps://user:hf_QmWxTrGhzKpLdVfBnAsYeUoIcJk@huggingface.co/spaces/me/demo (fetch)",
       "origin\thttps://user:<redacted>@huggingface.co/spaces/me/demo (fetch)"},
      {"pip config list, a deploy token in the index address",
       "global.index-url='https://__token__:gldt-Zq8vR3mK1xPw7nT2sL5y@gitlab.example.com/api/v4/projects/7/"
       "packages/pypi/simple'",
       "global.index-url='https://__token__:<redacted>@gitlab.example.com/api/v4/projects/7/packages/pypi/"
       "simple'"},
      // Quotes of any kind, or none, are one case.
      {"redis.conf, a password in double quotes", "requirepass \"k7Qm-Ra2z-Wp9v\"", "requirepass <redacted>"},
      {"a server's settings, a passphrase in double quotes", "  password \"Saffron Kettle 22\"",
       "  password <redacted>"},
      {"a one-word setting, a token in double quotes", "token \"f3XqL9vB2mKp7RtZ\"", "token <redacted>"},
      {"wpa_supplicant.conf, a passphrase", "\tpsk=\"sunny meadow under oak\"", "\tpsk=<redacted>"},
      {"nmcli, a passphrase after its keyword", "nmcli device wifi connect CafeGuest password \"lemon drizzle cake\"",
       "nmcli device wifi connect CafeGuest password <redacted>"},
      {"nmcli, a password without quotes", "nmcli dev wifi connect Attic-5G password Basilisk7 ifname wlan0",
       "nmcli dev wifi connect Attic-5G password <redacted> ifname wlan0"},
      // A secret's place named by the command's own words.
      {"rabbitmqctl add_user", "rabbitmqctl add_user reporter Gx7pLm2q!", "rabbitmqctl add_user reporter <redacted>"},
      {"mc alias set", "mc alias set store https://minio.acme.io minioadmin Qe8vT3nZ1kLp",
       "mc alias set store https://minio.acme.io minioadmin <redacted>"},
      {"smbclient -U user%password", "smbclient //fs01/public -U ana%Orchid77 -c ls",
       "smbclient //fs01/public -U ana%<redacted> -c ls"},
      {"gh secret set --body", "gh secret set DEPLOY_KEY --body \"Xq8-Lm3-Zp7\"",
       "gh secret set DEPLOY_KEY --body <redacted>"},
      {"aws ssm put-parameter, a SecureString",
       "aws ssm put-parameter --name /app/db --type SecureString --value \"Tundra!4471\" --overwrite",
       "aws ssm put-parameter --name /app/db --type SecureString --value <redacted> --overwrite"},
      {"HTTPie, a key as a query item", "http GET api.acme.io/items api_key==Jq2nV7xL page==2",
       "http GET api.acme.io/items api_key==<redacted> page==2"},
      {"a Go DSN", "connecting with app:Vq3zK8pw@tcp(db.internal:3306)/orders?parseTime=true",
       "connecting with app:<redacted>@tcp(db.internal:3306)/orders?parseTime=true"},
      {"htpasswd -b", "htpasswd -b -c /etc/nginx/.htpasswd ana Pelican55",
       "htpasswd -b -c /etc/nginx/.htpasswd ana <redacted>"},
      {"a password with brackets is no code", "password: Summer(2023)", "password: <redacted>"},
      // A value that is a path only in part.
      {"base64 that starts with a slash", "api_token: /Kq8vZ2+Lm3pT9xW4nB7y", "api_token: <redacted>"},
      {"./ and a random run", "secret=./Xq8Lm3Zp7Vn2", "secret=<redacted>"},
      {"a random name with an extension", "client_secret: hR7vQ2mZ9x.json", "client_secret: <redacted>"},
      // Credential names of their own.
      {"wpa_supplicant.conf, a derived key",
       "\tpsk=9f3c2a7e1b5d8c0e4a6f2b9d7c1e3a5b8f0d2c4e6a8b0c1d2e3f4a5b6c7d8e9f", "\tpsk=<redacted>"},
      {"a Lightning node's macaroon header",
       "curl -H \"Grpc-Metadata-macaroon: 0201036c6e640258030a10b2\" https://node:8080/v1/getinfo",
       "curl -H \"Grpc-Metadata-macaroon: <redacted>\" https://node:8080/v1/getinfo"},
      {"a Terraform host token", "TF_TOKEN_tfe_acme_internal=k2Jq9xLm", "TF_TOKEN_tfe_acme_internal=<redacted>"},
      {"an OpenVPN static key",
       "-----BEGIN OpenVPN Static key V1-----\n6acef03f62675b4b1bbd03e53b187727\n"
       "423cea742242106cb2916a8a4c829756\n-----END OpenVPN Static key V1-----\nnext",
       "<redacted>\nnext"},
      {"vercel -t", "vercel deploy --prod -t Hq2xL9vKp3", "vercel deploy --prod -t <redacted>"},
      {"letters of both cases", "created ujzPdeIgxLdGncfBAepf", "created <redacted>"},
      {"letters of both cases, longer", "created jfljoQoaFLlqsajAIxNKuiSG", "created <redacted>"},
      {"base32, as long as a one-time password's key", "created 454ML6LG4TJFCZ4K", "created <redacted>"},
      {"base32", "created NARTBNLZGCJN4QAVSYEE", "created <redacted>"},
      {"base32, longer", "created 7OQHXLESADVNYZVZY2XFLCXZ4OTOTGUN", "created <redacted>"},
      // An option whose name has dots, its last word a credential's name.
      {"a Spring property as an option", "java -jar app.jar --spring.datasource.password=Lantern42",
       "java -jar app.jar --spring.datasource.password=<redacted>"},
      // A connection form that carries a password.
      {".pgpass", "pg.acme.lan:6432:ledger:ledger_rw:Fennel&Sage8", "pg.acme.lan:6432:ledger:ledger_rw:<redacted>"},
      {".pgpass, any database", "*:5432:*:backup:Wombat-Nine", "*:5432:*:backup:<redacted>"},
      // A program's password option, and a password piped to a program that reads it.
      {"openssl -k", "openssl enc -d -aes-256-cbc -k \"copper kettle\" -in a.enc -out a.txt",
       "openssl enc -d -aes-256-cbc -k <redacted> -in a.enc -out a.txt"},
      {"openssl -pass", "openssl enc -aes-256-cbc -pbkdf2 -pass pass:Tangerine3 -in a.txt",
       "openssl enc -aes-256-cbc -pbkdf2 -pass <redacted> -in a.txt"},
      {"echo into sudo -S", "echo \"Pinecone7\" | sudo -S systemctl restart nginx",
       "echo <redacted> | sudo -S systemctl restart nginx"},
      {"echo into docker login", "echo Heron-Lake-31 | docker login -u ana --password-stdin registry.acme.io",
       "echo <redacted> | docker login -u ana --password-stdin registry.acme.io"},
      // A password holding the characters that end its neighbours' forms is hidden whole.
      {"smbclient, a quoted password with a blank", "smbclient //nas/share -U 'alice%pale moon 7'",
       "smbclient //nas/share -U 'alice%<redacted>'"},
      {"a Go DSN whose password holds @ and /", "dsn: app:p@ss/w0rd@tcp(db:3306)/shop",
       "dsn: app:<redacted>@tcp(db:3306)/shop"},
      // Tokens of services no rule names, printed bare by their own tools.
      {"doppler configs tokens create --plain", "dp.st.prd.Qw8rT2yKcN5vLm9PzX4bJ7hG1dF6sA3eU0iO2kM5nB8",
       "<redacted>"},
      {"fly auth token", "fo1_Xj8kQ2mZ9vR4tW7yB3nC6hL1pS5dF0gA2eU9iO4sK7", "<redacted>"},
      {"ngrok config add-authtoken", "ngrok config add-authtoken 2Ul8Xl8HnIwFp7A0gH5vGzQx9aL_6kQ7bYc8dZ2eF4gH6jK9m",
       "ngrok config add-authtoken <redacted>"},
      {"a service token in double quotes beside no name", "doppler run --token \"dp.st.dev.Lr7Kq2Wz9Xm4Tb8Nc3Vy6Hp1Jd5Gs0Fa\" -- npm start",
       "doppler run --token <redacted> -- npm start"},
  };
  return lines;
}

const std::vector<OrdinaryLine>& ordinaryLines() {
  static const std::vector<OrdinaryLine> lines = {
      {"git config -l", "credential.helper=store"},
      {"git remote -v", "origin\thttps://huggingface.co/spaces/me/demo (fetch)"},
      {"pip config list", ":env:.default-timeout='180'"},
      {"pip config list", "global.cert='/etc/ssl/certs/ca-certificates.crt'"},
      {"pip config list", "global.index-url='https://gitlab.example.com/api/v4/projects/7/packages/pypi/simple'"},
      {"git config -l", "credential.https://source.developers.google.com.helper=gcloud.sh"},
      {"git config -l", "credential.helper=osxkeychain"},
      {"git config -l", "remote.origin.url=https://github.com/acme/app.git"},
      {"git config -l", "remote.origin.fetch=+refs/heads/*:refs/remotes/origin/*"},
      {"git config -l", "core.sshcommand=ssh -i ~/.ssh/id_ed25519"},
      {"git log", "commit 57b4db22871eea903c5a6a00ed9ee0ec3452edf0"},
      {"ssh-keygen", "SHA256:0VOT2EvplmNEBSZhcC12AG49K9tQJEiQX732YdOK8M0 me@laptop"},
      {"ssh-keygen", "+--[ED25519 256]--+"},
      {"ssh-keygen", "|    .+..++BB*=.  |"},
      {"ssh-keygen",
       "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBwF1BdKvwJNNqoHQqvKihoU2MUPrj//s6phdOx4ePN8 me@laptop"},
      {"ssh-keygen -l", "256 SHA256:0VOT2EvplmNEBSZhcC12AG49K9tQJEiQX732YdOK8M0 me@laptop (ED25519)"},
      {"a public key as a setting",
       "user.signingkey=ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBwF1BdKvwJNNqoHQqvKihoU2MUPrj//s6phdOx4ePN8"},
      {"openssl rsa -text", "Private-Key: (2048 bit, 2 primes)"},
      {"openssl rsa -text", "    00:bc:a0:0d:de:c8:80:18:45:0b:39:bd:2c:76:c3:"},
      {"openssl dgst", "SHA2-256(f.txt)= 5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03"},
      {"openssl rand -hex 32", "3c4b2c65a51b690b4634e164fb9b768253e1bcb9fa89bff9f6beebde73fd4cbb"},
      {"openssl x509",
       "sha256 "
       "Fingerprint=DB:B9:8F:67:E1:84:18:D0:11:4C:ED:9D:12:14:1F:05:53:F4:56:C0:66:2E:82:4A:B2:76:E5:2F:C5:"
       "00:24:E7"},
      {"openssl x509", "serial=2F495154B983A66B7CC69C6A1BAEFEC803EA0992"},
      {"openssl req",
       "-----BEGIN "
       "CERTIFICATE-----\nMIIDDTCCAfWgAwIBAgIUL0lRVLmDpmt8xpxqG67+"
       "yAPqCZIwDQYJKoZIhvcNAQEL\nBQAwFjEUMBIGA1UEAwwLZXhhbXBsZS5jb20wHhcNMjYxMjE2MDEwNzU2WhcNMjYx"},
      {"openssl rsa -pubout",
       "-----BEGIN PUBLIC "
       "KEY-----"
       "\nMIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAvKAN3siAGEULOb0sdsMR\nSYrTMnBF7vs4YJI82WIvNavW05SsFsR3e"
       "FJBJW7rKceDwdpg2XGTsns2pCaY99Fb"},
      {"npm config list", "//registry.npmjs.org/:_authToken = (protected)"},
      {"npm config list", "; \"user\" config from /tmp/h3-real/home/.npmrc"},
      {"npm config list", "cafile = \"/etc/ssl/certs/ca-certificates.crt\""},
      {"npm config list", "; node version = v20.20.2"},
      {".npmrc", "//registry.npmjs.org/:_authToken=${NPM_TOKEN}"},
      {"aws configure list", "access_key     ****************XYZW              env    "},
      {"aws configure list", "secret_key      ****************abc              env    "},
      {"aws configure list", "    region                <not set>             None    None"},
      {"kubectl config view", "    password: REDACTED"},
      {"kubectl config view", "    token: REDACTED"},
      {"kubectl config view", "    insecure-skip-tls-verify: true"},
      {"kubectl config view --raw",
       "    certificate-authority-data: LS0tLS1CRUdJTiBDRVJUSUZJQ0FURS0tLS0tCk1JSUREVENDQWZXZ0F3SUJBZ0lVTDBs"
       "UlZMbURwbXQ4eHB4cUc2Nyt5QVBxQ1pJd0RRWUpLb1pJaHZjTkFRRUwKQlFBd0ZqRVVNQklHQTFVRUF3d0xaWGhoYlhCc1pTNWpi"
       "MjB3SGhjTk1qWXhNakUyTURFd056VTJXaGNOTWpZeApNakUzTURFd056VTJXakFXTVJRd0VnWURWUVFEREF0bGVHRnRjR3hsTG1O"
       "dmJUQ0NBU0l3RFFZSktvWklodmNOCkFRRUJCUUFEZ2dFUEFEQ0NBUW9DZ2dFQkFMeWdEZDdJZ0JoRkN6bTlMSGJERVVtSzB6SndS"
       "ZTc3T0dDU1BObGkKTHpXcjF0T1VyQmJFZDNoU1FTVnU2eW5IZzhIYVlObHhrN0o3TnFRbW1QZlJXOUxCbmNQbGcxOHBZRDVSeXRz"
       "WgpNZCtjT1owZ2I0REk3Y2hmQmZRY3RWQkV6TG10T0xaNDdqeGtQV05tN1RQbVJLOVBmQ1BSaktUcURSbTlPcXNJCnRZTWx3dWsr"
       "Ukd6bktpRHlrYm1oVTBxVi9Gdi9qcHk1b1VWWGU3TFFsbGpOTDZxU3ZuNXFjdmo0d09kOVUyN2cKRzQvVFJpd2hwbDRkc0YzbWJm"
       "MDhQcjU3Qi9STkZ5VVkxNjR4RlIxMkpJK0dYelM5VXFqbys0YU5URjlGdTZ1ZwpZdzYxY2pJZ1ZaaTBJdWd5V09kSTYrYkphWkg4"
       "NURZQzNSQVphM08wVWpQNjhaa0NBd0VBQWFOVE1GRXdIUVlEClZSME9CQllFRk9vbDlyL3JHZndQZDRZcUF0SlpPVFZ1WmxFc01C"
       "OEdBMVVkSXdRWU1CYUFGT29sOXIvckdmd1AKZDRZcUF0SlpPVFZ1WmxFc01BOEdBMVVkRXdFQi93UUZNQU1CQWY4d0RRWUpLb1pJ"
       "aHZjTkFRRUxCUUFEZ2dFQgpBQkFHR2dCS1hwNWdBc2dYUGczbEFyZGg0ZG1RbkdJWk9WUDFGTjZYVmhoZVU4VU1oVDRjdS9XbFRO"
       "V2N1SlJuCkg0TllRRDI1K1dtSTlHR3dPOGMvc2wycWhqV3VmL1RsSFJpeWo5T0pOWnhDNE00dThEa0M2c2RDVERESmkyaDcKeWl3"
       "RUwvalg4ZjZSY2FGUkl1MXFMTU92RmJXc3lBcXhmY0JTb2pEbTVPNzB1RlBpQXI5MWhka2FvZUNBY1FlNgpvMG43ZEoxUUxoQ3pP"
       "ZUVxUmZUK3RWMG1DUFBIOGk5TkwwSFNQWldqVVlXRnZBdEtXbFh5UTZZTFZxUWNmVml4CnA3NGhvUGNROS9zMVRlcWhaRGRGY2ZL"
       "bm51enVqMVFDemFsRGhmTG9aV1EyK0pHN3NnQWhEV3p2T05GZWQrcWsKSTdVekZ3SnJDY3Q1aVErMHYxa1BWdTQ9Ci0tLS0tRU5E"
       "IENFUlRJRklDQVRFLS0tLS0K"},
      {"kubectl config view", "    server: https://10.0.0.1:6443"},
      {"curl -v", "> Host: 127.0.0.1:18765"},
      {"curl -v", "* Connected to 127.0.0.1 (127.0.0.1) port 18765 (#0)"},
      {"curl -v", "< www-authenticate: Bearer realm=\"api\", error=\"invalid_token\""},
      {"postgresql.conf", "#password_encryption = scram-sha-256\t# scram-sha-256 or md5"},
      {"postgresql.conf", "ssl_key_file = '/etc/ssl/private/ssl-cert-snakeoil.key'"},
      {"postgresql.conf", "#ssl_passphrase_command = ''"},
      {"postgresql.conf", "#ssl_passphrase_command_supports_reload = off"},
      {"postgresql.conf", "#krb_server_keyfile = 'FILE:${sysconfdir}/krb5.keytab'"},
      {"pg_hba.conf", "host    all             all             127.0.0.1/32            scram-sha-256"},
      {"ssh_config", "#   PasswordAuthentication yes"},
      {"sshd_config", "PasswordAuthentication no"},
      {"printenv", "DB_PASSWORD="},
      {"printenv", "LANG=en_US.UTF-8"},
      {"a Python dict", "{'debug': True, 'secret': None}"},
      {"GitHub Actions", "          NPM_TOKEN: ${{ secrets.NPM_TOKEN }}"},
      {"GitHub Actions", "    secrets: inherit"},
      {"GitHub Actions", "          token: ${{ secrets.GITHUB_TOKEN }}"},
      {"GitHub Actions", "      - uses: actions/checkout@v4"},
      {"docker run", "docker run --name mcp-token-proxy -p 8080:80 nginx"},
      {"an OAuth token response", "token_type: Bearer\nexpires_in: 3600"},
      {"an error", "Authentication failed: Bearer token is missing or invalid"},
      {"YAML", "passwordless: true"},
      {"a tool's summary", "Password: (none)"},
      {"Kubernetes", "      secretName: registry-credentials"},
      {"package-lock.json",
       "\"integrity\": "
       "\"sha512-Xl6ohd5Qh9pIzvTDcHWOJDeLuiREGT1LZ5KkOnGoQrSYR+N7dg+7cUQ/5Zl1sazQUlD2hUgkbP9EeW9UWCNmRw==\""},
      {"go.sum", "golang.org/x/text v0.14.0 h1:ScX5w1eTa3QqT8oi6+ziP7dTV1S2+ALU0bI+0zXKWiQ="},
      {"docker inspect", "Digest: sha256:4c0f1c3f5d2f2a4a4e1c0c7a9b1e3d5f6a7b8c9d0e1f2a3b4c5d6e7f8a9b0c1d"},
      {"docker ps", "Container ID: 6f1c3b2a-9d4e-4c8b-a1f2-3e4d5c6b7a8f"},
      {"a shell", "export API_KEY=$API_KEY"},
      {"YAML", "key_size: 4096"},
      {"a .env.example", "OPENAI_API_KEY=your-api-key-here"},
      {"git config -l, a GPG key id", "user.signingkey=3AA5C34371567BD2"},
      {"curl -v, a request header", "> Idempotency-Key: 6f1c3b2a-9d4e-4c8b-a1f2-3e4d5c6b7a8f"},
      {"aws ec2 describe-instances", "            \"InstanceId\": \"i-0abcd1234ef567890\","},
      {"aws ec2 describe-security-groups", "            \"GroupId\": \"sg-0a1b2c3d4e5f67890\","},
      {"a README's configuration", "  api_key: <your-api-key>"},
      {"ssh_config", "IdentityFile ~/.ssh/id_rsa"},
      {"a key file as a setting", "ssl_key = /etc/ssl/private/server.key"},
      {"GitHub's hook settings page", "https://github.com/acme/app/settings/hooks/123456"},
      {"a page about webhooks", "see https://docs.example.com/webhooks/getting-started-with-webhooks"},
      {"a pod name", "web-7d9f8c6b5-x2x7k   1/1     Running   0          3d"},
      {"a cache key", "Cache restored from key: node-modules-linux-x64-3f2a1b9c8d7e"},
      {"a Java class",
       "at "
       "org.springframework.AbstractSingletonProxyFactoryBean.afterPropertiesSet("
       "AbstractSingletonProxyFactoryBean.java:142)"},
      // Code is not a value; a value is replaced whole or not at all.
      {"Django settings", "secret_key = os.environ.get(\"DJANGO_SECRET_KEY\")"},
      {"Python", "auth_token = os.getenv(\"ACME_AUTH_TOKEN\", \"\")"},
      {"Python", "db_password = config[\"database\"][\"password\"]"},
      {"JavaScript", "const secret = req.headers[\"x-hub-signature-256\"]?.split(\"=\")[1];"},
      {"JavaScript, a variable of the environment", "const apiKey = process.env.OPENAI_API_KEY;"},
      {"a parser's error", "Unexpected token \"}\" in JSON at position 12"},
      {"nmcli, a key not set", "802-11-wireless-security.psk:           --"},
      // The program is the command word.
      {"docker run, a container named after a client", "docker run --name mongosh -p 8081:8081 mongo-express"},
      {"sudo docker run", "sudo docker run -d --name redis-cli -p 6380:6379 -a redis:7"},
      // Names that mention a credential and hold none.
      {"a count", "MAX_TOKEN=2048"},
      {"nsswitch.conf", "passwd:         files systemd"},
      {"nsswitch.conf", "shadow:     files"},
      {"a Helm chart's values", "  existingSecret: postgres-auth"},
      {"docker buildx", "docker buildx build --secret id=pip,src=$HOME/.config/pip/pip.conf -t app ."},
      {"podman run, a secret by its name", "podman run --secret shop_key,type=env,target=SHOP_API_KEY shop:1"},
      {"a server's summary", "Authorization: none (anonymous access)"},
      {"a model's stream", "data: {\"token\": \"Sure\", \"index\": 3}"},
      // Identifiers and content that say what they are.
      {"a ULID", "created job 01JA8Y3M2QK7W9V4T6R0ZXNB5C"},
      {"a CDN's request id", "< X-Azure-Ref: 0Tx5aZwAAAADvX2y+NsJzRaHt9kQ1mLpWUk1NRURHRTA4MTcAOWI4NDRk"},
      {"a CDN's request id", "x-amz-cf-id: Vq1Lm8Zx3pK7tW2rB9nY4hC6jF0dG5sA_eU3iO9kP2lMqZ=="},
      {"an image in CSS",
       "background: url(data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==)"},
      {"an image in HTML",
       "<img src=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAUAAAAFCAYAAACNbyblAAAAHElEQVQI12P4//8/w38GIAXDIBKE0DHxgljNBAAO9TXL0Y4OHwAAAABJRU5ErkJggg==\">"},
      {"a CSP header", "Content-Security-Policy: script-src 'self' 'nonce-Lq9vX2mZ7kT4pW8rB3nY'"},
      {"a CSP nonce in HTML", "<script nonce=\"Lq9vX2mZ7kT4pW8rB3nY\" src=\"/app.js\"></script>"},
      {"a document in a URL", "https://drive.google.com/file/d/1Zq8Xv3LmP7kT2wR9nB4yH6cJ0dF5gS1a/view"},
      {"an IPFS CID", "ipfs://QmSRDfCFG9q6HoRakmb6gYDTogeEszsQuRxkEAWjCwdN6n"},
      {"a WireGuard peer", "PublicKey = hK3vQ9xLm2Zp7RtW4nB8yJ6cF1dG5sA0eU3iO9kP2lM="},
      // What the same commands print when no secret stands in them.
      {"htpasswd asking", "htpasswd -c /etc/nginx/.htpasswd ana"},
      {"aws ssm, a plain parameter", "aws ssm put-parameter --name /app/region --type String --value eu-west-1"},
      {"HTTPie, query items", "http GET api.acme.io/items page==2 sort==name"},
      {"a path beside a password", "password_file: /run/secrets/db_password"},
      {"a path beside a secret", "api_key: ~/.config/acme/key.txt"},
      // Identifiers by their form.
      {"a Nix store path", "/nix/store/ff08157figrgs3fv7dyxr5wngjccia8v-python3-3.11.9/bin/python3"},
      {"wg show, a peer's public key", "peer: aQNMgyqa4R/Bnmm7rm45DXM3jpXYRklR7qB7/yMTI4g="},
      {"a mail's reply header", "In-Reply-To: <CABx9kqP3vN7mLz2wR8tY5jQ1hF6dG4s@mail.gmail.com>"},
      // A value is kept or hidden whole: never from a "//" inside it on.
      {"an icon's content holding //",
       "  \"icon\": \"AAABAAEAEBAAAAEAIABoBAAAFgAAACgAAAAQAAAAIAAAAAEAIAAAAAAAAAQAABILAAASCwAA//8AAP9kQ2mZ7xLb3vTpWq4R8cN1yHs=\","},
      // What the same commands print when they carry no password.
      {"openssl, a password from a variable", "openssl enc -d -aes-256-cbc -pass env:BACKUP_PASS -in a.enc"},
      {"echo of a variable into sudo -S", "echo \"$SUDO_PASS\" | sudo -S apt-get update"},
      {"an IPv6 address", "fe80:0:0:0:1ff:fe23:4567:890a"},
      // What the same tools print beside their tokens.
      {"doppler configs tokens", "│ ci   │ 5c9f3c61-7a2e-4b1d-9f0e-3d2c1b0a9e8f │ prd    │ 2026-12-16T08:00:00Z │"},
      {"fly status", "Image    = registry.fly.io/acme-api:deployment-01JFQ8Z3W4X5Y6Z7A8B9C0D1E2"},
      {"fly status", "Hostname = acme-api.fly.dev"},
      {"pulumi config, a secret it keeps", "dbPassword  [secret]"},
      {"ngrok http", "Forwarding                    https://84c5df474f0e.ngrok-free.app -> http://localhost:8080"},
      {"code reading a token", "const token = process.env[\"DOPPLER_TOKEN\"] ?? readToken(\"~/.doppler\");"},
  };
  return lines;
}

namespace {

std::string unescaped(const std::string& field) {
  std::string text;
  for (std::size_t index = 0; index < field.size(); ++index) {
    if (field[index] != '\\' || index + 1 == field.size()) {
      text += field[index];
      continue;
    }
    const char next = field[++index];
    text += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return text;
}

}  // namespace

std::vector<std::vector<std::string>> heldOutRows(const std::string& fileName) {
  std::ifstream file(std::string(LUMARC_TEST_FIXTURES_DIR) + "/redaction-held-out/" + fileName);
  std::vector<std::vector<std::string>> read;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line.starts_with('#')) continue;
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t')) fields.push_back(unescaped(field));
    read.push_back(std::move(fields));
  }
  return read;
}

}  // namespace lumarc::credentialrows
