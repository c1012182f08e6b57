"""The varlo_c shared library: where it is found, and the C signature of every function of
varlo_c.h, in the header's order.

The library is looked up in this order: the file named by the environment variable
VARLO_LIBRARY; the build folder of the source tree this package sits in (build/); the library
folders of the installation prefix the package was installed under; the system's loader
(LD_LIBRARY_PATH, the ldconfig cache).
"""
import ctypes
import os
import pathlib
import sysconfig

_FILE_NAMES = ('libvarlo_c.so.0', 'libvarlo_c.so', 'libvarlo_c_shared.dylib', 'libvarlo_c.dylib')

LOG_PRINTER = ctypes.CFUNCTYPE(None, ctypes.c_char_p)

_u64, _int, _double = ctypes.c_uint64, ctypes.c_int, ctypes.c_double
_text, _pointer, _bytes = ctypes.c_char_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_ubyte)

# name, argument types, result type: every function of varlo_c.h, in its order.
SIGNATURES = (
    ('varloAllocSessionId', [], _u64),
    ('varloSetSessionId', [_u64], None),
    ('varloReleaseSessionId', [_u64], None),
    ('varloGetLastError', [], _text),
    ('varloSetSessionSpecificData', [_pointer], _int),
    ('varloGetSessionSpecificData', [ctypes.POINTER(_pointer)], _int),
    ('varloGetConfigsCount', [], _int),
    ('varloSetConfigNumber', [_int], _int),
    ('varloSetFilter', [_text], _int),
    ('varloSetBinarizationLevel', [_int], _int),
    ('varloSetLogPrinter', [LOG_PRINTER], _int),
    ('varloDisableLog', [], _int),
    ('varloLoadPngImageFromFile', [_text], _int),
    ('varloLoadGreyscaleRawImage', [_bytes, _int, _int], _int),
    ('varloLoadPngImageFromBuffer', [_bytes, _int], _int),
    ('varloSavePngImageToFile', [_text], _int),
    ('varloRecognize', [], _int),
    ('varloSaveMolToFile', [_text], _int),
    ('varloSaveMolToBuffer', [ctypes.POINTER(_pointer), ctypes.POINTER(_int)], _int),
    ('varloFreeMolBuffer', [_pointer], None),
    ('varloRecognizeBest', [], _int),
    ('varloSetTimeBudget', [_double], _int),
    ('varloSetSearchThreads', [_int], _int),
    ('varloGetConfidence', [ctypes.POINTER(_double)], _int),
    ('varloGetDiagnostics', [ctypes.POINTER(_pointer), ctypes.POINTER(_int)], _int),
    ('varloSetGroupExpansion', [_int], _int),
    ('varloLoadGroupDictionary', [_text], _int),
    ('varloSaveOverlayToFile', [_text], _int),
    ('varloLoadImageFromFile', [_text, _int], _int),
    ('varloLoadImageFromBuffer', [_bytes, _int, _int], _int),
    ('varloGetPageCount', [ctypes.POINTER(_int)], _int),
    ('varloRecognizeAll', [], _int),
    ('varloGetStructureCount', [ctypes.POINTER(_int)], _int),
    ('varloSelectStructure', [_int], _int),
    ('varloGetStructureBox', [ctypes.POINTER(_int)] * 4, _int),
)


def _candidates():
    explicit = os.environ.get('VARLO_LIBRARY')
    if explicit:
        yield explicit
        return
    package = pathlib.Path(__file__).resolve().parent
    for name in _FILE_NAMES:
        yield package.parent.parent / 'build' / name
    # PREFIX/lib/pythonX.Y/site-packages/varlo and the like: the library is in PREFIX/lib or
    # one of its neighbours.
    multiarch = sysconfig.get_config_var('MULTIARCH') or ''
    for folder in package.parents:
        for sub in ('', 'lib', 'lib64', os.path.join('lib', multiarch)):
            for name in _FILE_NAMES:
                path = folder / sub / name
                if path.is_file():
                    yield path
    yield from _FILE_NAMES


def _load():
    tried = []
    for candidate in _candidates():
        try:
            return ctypes.CDLL(os.fspath(candidate))
        except OSError as error:
            tried.append('%s (%s)' % (candidate, error))
    raise ImportError('varlo: cannot load the varlo_c library; set VARLO_LIBRARY to its path. '
                      'Tried: ' + '; '.join(tried))


lib = _load()
for _name, _arguments, _result in SIGNATURES:
    _function = getattr(lib, _name)
    _function.argtypes = _arguments
    _function.restype = _result
