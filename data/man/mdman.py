#!/usr/bin/env python3
"""Turns the manual pages, written once in a small Markdown-like form, into troff man pages
and into one HTML manual, so that both always say the same.

The form, block by block (blocks are separated by blank lines):
  % name section        first line: the page's name and manual section
  # NAME                a section heading          ## Heading   a sub-heading
  : term                a definition: the term, then its text on the following lines
      code              a block whose lines all start with four blanks is shown as it stands
  any other block       a paragraph
Inline: **bold**, *italic*, `literal` (bold in the man page, code in HTML).

Usage: mdman.py man VERSION SOURCE OUTPUT
       mdman.py html VERSION OUTPUT SOURCE...
"""

import html
import re
import sys

INLINE = re.compile(r"\*\*(.+?)\*\*|\*(.+?)\*|`(.+?)`")


def read_page(path):
    with open(path, encoding="utf-8") as source:
        text = source.read()
    lines = text.split("\n")
    match = re.fullmatch(r"% (\S+) (\S+)", lines[0])
    if not match:
        sys.exit(f"{path}: the first line must be '% name section'")
    blocks, current = [], []
    for line in lines[1:]:
        # A heading is a block of its own, also when the text under it follows at once.
        if line.startswith("#") or not line.strip():
            if current:
                blocks.append(current)
            current = [line.rstrip()] if line.strip() else []
            if line.startswith("#"):
                blocks.append(current)
                current = []
        else:
            current.append(line.rstrip())
    if current:
        blocks.append(current)
    return match.group(1), match.group(2), blocks


def kind_of(block):
    first = block[0]
    if first.startswith("## "):
        return "subheading"
    if first.startswith("# "):
        return "heading"
    if first.startswith(": "):
        return "definition"
    if all(line.startswith("    ") for line in block):
        return "code"
    return "paragraph"


# troff ---------------------------------------------------------------------------------------

def troff_text(text):
    # Backslashes first, then the characters troff reads as its own: "-" is a hyphen unless
    # written as a minus, and a line may not start with "." or "'".
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return text


def troff_inline(text):
    out, last = [], 0
    for match in INLINE.finditer(text):
        out.append(troff_text(text[last:match.start()]))
        bold, italic, literal = match.groups()
        if italic is not None:
            out.append("\\fI" + troff_text(italic) + "\\fR")
        else:
            out.append("\\fB" + troff_text(bold if bold is not None else literal) + "\\fR")
        last = match.end()
    out.append(troff_text(text[last:]))
    return "".join(out)


def troff_line(text):
    line = troff_inline(text.strip())
    return "\\&" + line if line.startswith((".", "'")) else line


def to_man(name, section, version, blocks):
    out = [f'.TH {name.upper()} {section} "" "Lanscout {version}" "User Commands"']
    previous = None
    for block in blocks:
        kind = kind_of(block)
        if kind == "heading":
            out.append(".SH " + troff_inline(block[0][2:]).upper())
        elif kind == "subheading":
            out.append(".SS " + troff_inline(block[0][3:]))
        elif kind == "definition":
            out.append(".TP")
            out.append(troff_line(block[0][2:]))
            out.extend(troff_line(line) for line in block[1:])
        elif kind == "code":
            out.extend([".PP", ".RS 4", ".nf"])
            out.extend(troff_line(line[4:]) if line[4:].strip() else "" for line in block)
            out.extend([".fi", ".RE"])
        elif previous == "heading":
            # The first paragraph of a section needs no paragraph break of its own.
            out.extend(troff_line(line) for line in block)
        else:
            out.append(".PP")
            out.extend(troff_line(line) for line in block)
        previous = kind
    return "\n".join(out) + "\n"


# HTML ----------------------------------------------------------------------------------------

def html_inline(text):
    out, last = [], 0
    for match in INLINE.finditer(text):
        out.append(html.escape(text[last:match.start()]))
        bold, italic, literal = match.groups()
        if bold is not None:
            out.append("<b>" + html.escape(bold) + "</b>")
        elif italic is not None:
            out.append("<i>" + html.escape(italic) + "</i>")
        else:
            out.append("<code>" + html.escape(literal) + "</code>")
        last = match.end()
    out.append(html.escape(text[last:]))
    return "".join(out)


def to_html_page(name, section, blocks):
    out = [f'<section id="{name}">', f"<h2>{html.escape(name)}({section})</h2>"]
    in_list = False
    for block in blocks:
        kind = kind_of(block)
        if kind == "definition" and not in_list:
            out.append("<dl>")
            in_list = True
        elif kind != "definition" and in_list:
            out.append("</dl>")
            in_list = False
        if kind == "heading":
            out.append("<h3>" + html_inline(block[0][2:].title()) + "</h3>")
        elif kind == "subheading":
            out.append("<h4>" + html_inline(block[0][3:]) + "</h4>")
        elif kind == "definition":
            out.append("<dt>" + html_inline(block[0][2:]) + "</dt>")
            out.append("<dd>" + " ".join(html_inline(line.strip()) for line in block[1:])
                       + "</dd>")
        elif kind == "code":
            out.append("<pre>" + "\n".join(html.escape(line[4:]) for line in block) + "</pre>")
        else:
            out.append("<p>" + " ".join(html_inline(line.strip()) for line in block) + "</p>")
    if in_list:
        out.append("</dl>")
    out.append("</section>")
    return "\n".join(out)


def to_html(version, pages):
    contents = "".join(f'<li><a href="#{name}">{html.escape(name)}({section})</a></li>'
                       for name, section, _ in pages)
    body = "\n".join(to_html_page(*page) for page in pages)
    return f"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Lanscout {html.escape(version)} manual</title>
<style>
body {{ font-family: sans-serif; max-width: 50em; margin: 2em auto; padding: 0 1em; line-height: 1.4; }}
dt {{ font-weight: bold; margin-top: 0.6em; }}
pre, code {{ background: #f4f4f4; }}
pre {{ padding: 0.5em; overflow-x: auto; }}
</style>
</head>
<body>
<h1>Lanscout {html.escape(version)} manual</h1>
<p>The two programs of Lanscout: <b>lsc</b> runs a program when the computer is in a known
network neighbourhood, and <b>freshen</b> checks for and downloads a newer release.</p>
<ul>{contents}</ul>
{body}
</body>
</html>
"""


def write(path, text):
    with open(path, "w", encoding="utf-8") as output:
        output.write(text)


def main(args):
    if len(args) == 4 and args[0] == "man":
        _, version, source, output = args
        name, section, blocks = read_page(source)
        write(output, to_man(name, section, version, blocks))
    elif len(args) >= 4 and args[0] == "html":
        _, version, output, *sources = args
        write(output, to_html(version, [read_page(source) for source in sources]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
