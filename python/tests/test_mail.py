# SPDX-License-Identifier: LGPL-2.1-or-later
"""icv.mail: RFC 2047 headers, and mail in the shapes Korean mailers write it read through
the email package with and without icv.mail.install().

The messages are written here: each names the mailer whose shape it has (its labels, how it
encodes words and bodies); their bodies are Korean text with a syllable only CP949 has (똠),
where the label allows one, made into bytes by Python's codecs."""

import base64
import codecs
import email
import email.header
import email.policy
import quopri

import pytest

from icv import mail

TEXT = "안녕하세요. 소설 『똠방각하』를 읽었습니다.\n漢字와 ASCII가 섞인 줄.\n"
KS_X_1001_TEXT = TEXT.replace("똠", "돔")
SUBJECT = "[공지] 똠방각하 읽기 모임"


def b_word(label, codec, text):
    return "=?%s?B?%s?=" % (label, base64.b64encode(text.encode(codec)).decode())


def q_word(label, data):
    return "=?%s?Q?%s?=" % (label, "".join(
        chr(b) if b < 128 and chr(b).isalnum() else "=%02X" % b for b in data))


def body(transfer, data):
    if transfer == "base64":
        return base64.encodebytes(data).decode()
    if transfer == "quoted-printable":
        return quopri.encodestring(data).decode()
    return data.decode("ascii")


def part(content_type, label, transfer, data):
    return ("Content-Type: %s; charset=\"%s\"\nContent-Transfer-Encoding: %s\n\n%s\n"
            % (content_type, label, transfer, body(transfer, data)))


def message(headers, parts):
    lines = ["From: =?utf-8?B?6rmA7LKg7IiY?= <kim@example.kr>", "To: lee@example.kr",
             "MIME-Version: 1.0", *headers]
    if len(parts) == 1:
        return ("\n".join(lines) + "\n" + parts[0]).encode("ascii")
    lines.append('Content-Type: multipart/alternative; boundary="b1"')
    return ("\n".join(lines) + "\n\n" + "".join("--b1\n" + p for p in parts)
            + "--b1--\n").encode("ascii")


def html(text):
    return "<html><body><p>" + text.replace("\n", "<br>") + "</p></body></html>"


# (mailer, label, Python's codec that writes it, text, message)
MESSAGES = [
    ("Outlook", "ks_c_5601-1987", "cp949", TEXT, message(
        ["Subject: " + b_word("ks_c_5601-1987", "cp949", SUBJECT)],
        [part("text/plain", "ks_c_5601-1987", "base64", TEXT.encode("cp949")),
         part("text/html", "ks_c_5601-1987", "base64", html(TEXT).encode("cp949"))])),
    # Webmail that labels CP949 text EUC-KR, splitting the subject between two words in the
    # middle of a character.
    ("webmail", "euc-kr", "cp949", TEXT, message(
        ["Subject: " + q_word("EUC-KR", SUBJECT.encode("cp949")[:7]) + "\n "
         + q_word("EUC-KR", SUBJECT.encode("cp949")[7:])],
        [part("text/html", "EUC-KR", "base64", html(TEXT).encode("cp949"))])),
    ("Thunderbird", "EUC-KR", "euc_kr", KS_X_1001_TEXT, message(
        ["Subject: " + b_word("EUC-KR", "euc_kr", SUBJECT.replace("똠", "돔"))],
        [part("text/plain", "EUC-KR", "quoted-printable", KS_X_1001_TEXT.encode("euc_kr"))])),
    ("pine", "ISO-2022-KR", "iso2022_kr", KS_X_1001_TEXT, message(
        ["Subject: " + b_word("ISO-2022-KR", "iso2022_kr", SUBJECT.replace("똠", "돔"))],
        [part("text/plain", "ISO-2022-KR", "7bit", KS_X_1001_TEXT.encode("iso2022_kr")),
         part("text/html", "iso-2022-kr", "base64", html(KS_X_1001_TEXT).encode("iso2022_kr"))])),
]
IDS = [m[0] for m in MESSAGES]


def read(raw):
    """Subject and the text of every text part, as the email package gives them."""
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    texts = [p.get_content() for p in msg.walk() if p.get_content_maintype() == "text"]
    return str(msg["Subject"]), texts


def needs_framework(label):
    if mail._reading_codeset(label) is None:
        pytest.skip("the framework does not decode %s yet" % label)


@pytest.fixture
def installed():
    with mail.installed():
        yield


@pytest.mark.parametrize("mailer, label, codec, text, raw", MESSAGES, ids=IDS)
def test_email_reads_korean_mail_through_the_framework(installed, mailer, label, codec, text,
                                                       raw):
    needs_framework(label)
    subject, texts = read(raw)
    assert subject == (SUBJECT if text is TEXT else SUBJECT.replace("똠", "돔"))
    for content in texts:
        assert content.rstrip("\n") in (text.rstrip("\n"), html(text))
    assert codecs.lookup(label).name.startswith("icv:")


def test_without_install_python_loses_the_syllables_cp949_adds():
    subject, texts = read(MESSAGES[0][4])
    assert "똠" not in subject and "똠" not in texts[0]
    assert codecs.lookup("ks_c_5601-1987").name == "euc_kr"


def test_uninstall_gives_the_labels_back_to_python():
    needs_framework("iso-2022-kr")
    mail.install()
    mail.install()  # twice is once
    assert codecs.lookup("iso-2022-kr").name.startswith("icv:")
    mail.uninstall()
    assert codecs.lookup("iso-2022-kr").name == "iso2022_kr"
    assert codecs.lookup("utf-8").name == "utf-8"
    with mail.installed():
        assert "가".encode("iso-2022-kr") == "가".encode("iso2022_kr")
        assert codecs.lookup("latin-1").name == "iso8859-1"  # other names stay Python's
    assert codecs.lookup("iso-2022-kr").name == "iso2022_kr"


@pytest.mark.parametrize("value, expected", [
    ("plain text", "plain text"),
    ("=?utf-8?q?caf=C3=A9?= =?utf-8?b?7ZWc?=", "café한"),     # adjacent words: no space
    ("=?utf-8?q?a?=\r\n =?utf-8?q?b?=", "ab"),                # folded
    ("x =?utf-8?q?a_b?= y", "x a b y"),                        # text around words stays
    ("=?utf-8?q?=ED=95?= =?utf-8?q?=9C?=", "한"),              # a character split in two
    ("=?UTF-8*ko?B?7ZWc?=", "한"),                             # RFC 2231 language
    ("=?x-unknown?q?abc?=", "abc"),                            # a label nobody knows
    ("=?iso-8859-1?q?=E9?= =?utf-8?q?=C3=A9?=", "éé"),
])
def test_decode_header(value, expected):
    assert mail.decode_header(value) == expected


@pytest.mark.parametrize("mailer, label, codec, text, raw", MESSAGES, ids=IDS)
def test_decode_header_of_each_mailers_subject(mailer, label, codec, text, raw):
    needs_framework(label)
    subject = email.message_from_bytes(raw)["Subject"]
    assert mail.decode_header(subject) == (SUBJECT if text is TEXT
                                           else SUBJECT.replace("똠", "돔"))
    # Python's own reading of the same header, for the labels it reads as we do.
    if codec != "cp949":
        pieces = email.header.decode_header(subject)
        assert "".join(b.decode(c) for b, c in pieces) == mail.decode_header(subject)
