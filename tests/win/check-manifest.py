#!/usr/bin/env python3
"""Reads the manifest back out of a built launcher.exe and checks it: well
formed, the identity and the common-controls dependency as they always were,
and the settings that make Windows treat the process (and the Java VM in it)
as it treats javaw.exe: no elevation, no compatibility context, DPI-aware.

    check-manifest.py EXE

The processor architecture the manifest names must be the executable's own.
"""

import struct
import sys
import xml.etree.ElementTree as ET

RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"

SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Windows Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
}


class Failure(Exception):
    pass


def architecture(data):
    """The manifest's name for the machine a PE image is built for."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    machine = struct.unpack_from("<H", data, pe + 4)[0]
    return {0x14C: "X86", 0x8664: "amd64"}.get(machine, "machine %#x" % machine)


def resource(data, type_id, name_id):
    """The bytes of a resource, first language, from a PE image."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise Failure("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    root_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]  # the resource directory

    def file_offset(rva):
        table = optional + optional_size
        for i in range(sections):
            size, address, _, raw = struct.unpack_from("<4I", data, table + i * 40 + 8)
            if address <= rva < address + max(size, 1):
                return raw + rva - address
        raise Failure("RVA %#x lies in no section" % rva)

    root = file_offset(root_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, directory + 16 + i * 8)
            yield name, target

    def child(directory, wanted):
        for name, target in entries(directory):
            if wanted is None or name == wanted:
                return target
        raise Failure("no resource %r" % wanted)

    level = child(root, type_id)
    level = child(root + (level & 0x7FFFFFFF), name_id)
    leaf = child(root + (level & 0x7FFFFFFF), None)
    rva, size = struct.unpack_from("<II", data, root + leaf)
    start = file_offset(rva)
    return data[start:start + size]


def element(parent, path):
    found = parent.find(path)
    if found is None:
        raise Failure("no %s under <%s>" % (path, parent.tag))
    return found


def expect(what, actual, wanted):
    if actual != wanted:
        raise Failure("%s: %r, expected %r" % (what, actual, wanted))


def check(manifest, arch):
    root = ET.fromstring(manifest)  # raises on text that is no well-formed XML
    v1 = "{%s}" % ASM_V1
    expect("root", root.tag, v1 + "assembly")
    expect("manifestVersion", root.get("manifestVersion"), "1.0")
    expect("top-level elements", [e.tag for e in root], [
        v1 + "assemblyIdentity", v1 + "description", v1 + "dependency",
        "{%s}trustInfo" % ASM_V3, "{%s}compatibility" % COMPATIBILITY,
        "{%s}application" % ASM_V3])

    expect("identity", element(root, v1 + "assemblyIdentity").attrib, {
        "name": "Microsoft.Windows.BravelleJavaClassLoader", "version": "1.0.0.0",
        "processorArchitecture": arch, "type": "win32"})
    expect("description", element(root, v1 + "description").text, "Bravelle")
    dependency = element(root, "%sdependency/%sdependentAssembly/%sassemblyIdentity" % (v1, v1, v1))
    expect("common controls", dependency.attrib, {
        "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
        "processorArchitecture": arch, "publicKeyToken": "6595b64144ccf1df", "language": "*"})

    v3 = "{%s}" % ASM_V3
    level = element(root, "%strustInfo/%ssecurity/%srequestedPrivileges/%srequestedExecutionLevel"
                    % (v3, v3, v3, v3))
    expect("execution level", level.attrib, {"level": "asInvoker", "uiAccess": "false"})

    c = "{%s}" % COMPATIBILITY
    systems = [e.get("Id") for e in element(root, c + "compatibility/" + c + "application")]
    expect("supportedOS", sorted(systems), sorted(SUPPORTED_OS))

    settings = element(root, "%sapplication/%swindowsSettings" % (v3, v3))
    expect("windowsSettings", [(e.tag, e.text) for e in settings], [
        ("{%s}dpiAware" % SETTINGS_2005, "true/PM"),
        ("{%s}dpiAwareness" % SETTINGS_2016, "PerMonitorV2, PerMonitor, system")])


def main():
    exe = sys.argv[1]
    with open(exe, "rb") as f:
        data = f.read()
    arch = architecture(data)
    try:
        manifest = resource(data, RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID)
        check(manifest, arch)
    except (Failure, ET.ParseError) as error:
        print("FAIL: %s: %s" % (exe, error), file=sys.stderr)
        return 1
    print("ok: %s manifest (%d bytes)" % (arch, len(manifest)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
