"""MTEXT strings with the formatting codes CAD programs put around labels and values."""


def _esc(s):
    return s.replace("\\", "\\\\").replace("{", "\\{").replace("}", "\\}")


def colon_mtext(rng, label, sep, value):
    label, value = _esc(label), _esc(value)
    kind = rng.randrange(5)
    if kind == 0:
        return "{\\H0.7x;" + label + sep + "}" + value
    if kind == 1:
        return "\\A1;{\\fSimSun|b0|i0|c134|p2;" + label + sep + "}" + value
    if kind == 2:
        return label + sep + "{\\H1.2x;\\C1;" + value + "}"
    if kind == 3:
        return "{\\W0.8;" + label + "}" + sep + "\\L" + value + "\\l"
    return "\\pxqc;{\\T1.1;" + label + sep + value + "}"


def twoline_mtext(rng, label, value):
    label, value = _esc(label), _esc(value)
    if rng.random() < 0.5:
        return "\\A1;" + label + "\\P{\\H1.4x;" + value + "}"
    return "{\\fArial|b1;" + label + "}\\P" + value
