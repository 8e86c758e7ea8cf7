#!/usr/bin/env python3
"""Writes the WiX fragment that installs a folder tree for the current user.

usage: folder_wxs.py SOURCE NAME PARENT ID GROUP VARIABLE > fragment.wxs

SOURCE is installed as the folder NAME, with the directory id ID, inside the directory PARENT;
its files are named in the package through $(var.VARIABLE). Each folder is one component (in the component group GROUP)
with its files, a RemoveFolder entry, so that uninstalling leaves no empty folder behind, and
a value under HKCU as its key path, as Windows Installer wants of per-user components.
Identifiers and component GUIDs are derived from the paths, so they stay the same from one
build to the next and an upgrade replaces each component in place.
"""
import hashlib
import os
import sys
import uuid
from xml.sax.saxutils import quoteattr

NAMESPACE = uuid.UUID("4d2f0e9a-53c1-4d0f-9a64-2b7c8f1e6a35")


def ident(kind, rel):
    # MSI identifiers: a letter first, then letters, digits, underscores and dots (72 at most).
    return kind + hashlib.sha256(rel.encode()).hexdigest()[:40].upper()


def main():
    source, name, parent, root_id, group, variable = sys.argv[1:7]
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
           '  <Fragment>',
           f'    <DirectoryRef Id="{parent}">']
    components = []

    def folder(sub, depth):
        # sub: the folder's path below SOURCE ("" for SOURCE itself); rel names it in the package.
        pad = "  " * depth
        rel = f"{name}/{sub}" if sub else name
        path = os.path.join(source, sub)
        entries = sorted(os.listdir(path))
        directory = ident("dir", rel) if sub else root_id
        out.append(f'{pad}<Directory Id="{directory}" Name={quoteattr(os.path.basename(rel))}>')
        component = ident("cmp", rel)
        components.append(component)
        out.append(f'{pad}  <Component Id="{component}" Guid="{uuid.uuid5(NAMESPACE, rel)}">')
        for entry in entries:
            if os.path.isfile(os.path.join(path, entry)):
                file_sub = f"{sub}/{entry}" if sub else entry
                out.append(f'{pad}    <File Id="{ident("fil", f"{name}/{file_sub}")}" Name={quoteattr(entry)} '
                           f'Source={quoteattr(f"$(var.{variable})/{file_sub}")}/>')
        out.append(f'{pad}    <RemoveFolder Id="{ident("rmf", rel)}" On="uninstall"/>')
        out.append(f'{pad}    <RegistryValue Root="HKCU" Key="Software\\Orlesk\\Components" Name="{component}" '
                   f'Type="integer" Value="1" KeyPath="yes"/>')
        out.append(f'{pad}  </Component>')
        for entry in entries:
            if os.path.isdir(os.path.join(path, entry)):
                folder(f"{sub}/{entry}" if sub else entry, depth + 1)
        out.append(f'{pad}</Directory>')

    folder("", 3)
    out += ['    </DirectoryRef>', '  </Fragment>', '  <Fragment>', f'    <ComponentGroup Id="{group}">']
    out += [f'      <ComponentRef Id="{c}"/>' for c in components]
    out += ['    </ComponentGroup>', '  </Fragment>', '</Wix>']
    print("\n".join(out))


if __name__ == "__main__":
    main()
