"""How a DXF file carries its non-ASCII texts.

utf8          R2007 and later: the file is UTF-8
cp1252        R12/R2000 English drawing, ANSI_1252 (× and Ø are in the code page)
gbk-cp        R12/R2000 in GBK bytes, header $DWGCODEPAGE = ANSI_936
gbk-nocp      GBK bytes, no $DWGCODEPAGE in the header at all
gbk-wrongcp   GBK bytes under a header that claims ANSI_1252
escape-u      ANSI_1252 file, every other character written as \\U+XXXX
escape-m      ANSI_1252 file, Chinese written as \\M+5XXXX (GBK code) escapes
"""
import re

ENCODINGS = ["utf8", "cp1252", "gbk-cp", "gbk-nocp", "gbk-wrongcp", "escape-u", "escape-m"]


def prepare(doc, encoding):
    """Sets the document's code page before writing."""
    if encoding in ("gbk-cp", "gbk-nocp"):
        doc.encoding = "gbk"
    elif encoding.startswith("escape"):
        doc.encoding = "cp1252"


CODECS = {"cp1252": "cp1252", "gbk-cp": "gbk", "gbk-nocp": "gbk", "gbk-wrongcp": "gbk", "escape-u": "cp1252",
          "escape-m": "cp1252"}


def text_for(encoding, s):
    """The string handed to ezdxf, with the escapes a CAD program writes for what its code page lacks.

    \\U+ escapes are written here rather than left to ezdxf, whose fallback for
    code points below 256 is Python's \\xNN, which no CAD program writes."""
    codec = CODECS.get(encoding)
    if codec is None:
        return s
    if encoding == "escape-m":
        s = _m_escapes(s)
    out = []
    for ch in s:
        try:
            ch.encode(codec)
            out.append(ch)
        except UnicodeEncodeError:
            out.append(f"\\U+{ord(ch):04X}")
    return "".join(out)


def _m_escapes(s):
    out = []
    for ch in s:
        if ord(ch) < 0x80:
            out.append(ch)
            continue
        try:
            b = ch.encode("gbk")
        except UnicodeEncodeError:
            out.append(ch)  # left for the \U+ pass
            continue
        if len(b) == 2:
            out.append("\\M+5" + b.hex().upper())
        else:
            out.append(ch)
    return "".join(out)


def finish(path, encoding):
    """Edits the written header for the code-page variants ezdxf cannot write itself."""
    if encoding != "gbk-nocp":
        return  # gbk-wrongcp is written by saving GBK bytes under the default ANSI_1252 header
    data = open(path, "rb").read()
    pattern = re.compile(rb"  9\r?\n\$DWGCODEPAGE\r?\n  3\r?\nANSI_936\r?\n")
    data, n = pattern.subn(b"", data)
    if n != 1:
        raise RuntimeError(f"{path}: $DWGCODEPAGE not found to edit")
    open(path, "wb").write(data)
