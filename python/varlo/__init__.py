"""varlo: the chemical structure drawn in a raster image, read into a V3000 molfile.

    import varlo
    result = varlo.recognize('page.png')       # a path, image bytes, or a 2-D uint8 array
    print(result.confidence)
    print(result.molfile)

    with varlo.Session() as session:           # for many pages
        for path in paths:
            print(session.recognize(path).molfile)

A thin layer over the varlo_c library through ctypes: nothing is compiled when it is installed.
Failures raise VarloError with the library's own message.
"""
import ctypes
import json
import os
import threading

from ._lib import lib as _c

__all__ = ['VarloError', 'Result', 'Session', 'recognize', 'configs_count']


class VarloError(Exception):
    """A failure of the varlo_c library; the message is the library's own."""


def _call(function, *arguments):
    """Calls a varlo_c function that returns 1 on success, raising its last error on 0."""
    if function(*arguments) == 0:
        raise VarloError(_c.varloGetLastError().decode('utf-8', 'replace'))


def _take_text(function):
    """Calls a varlo_c function that hands out a new text buffer, and frees the buffer."""
    buffer, length = ctypes.c_void_p(), ctypes.c_int()
    _call(function, ctypes.byref(buffer), ctypes.byref(length))
    try:
        return ctypes.string_at(buffer.value, length.value - 1).decode('utf-8', 'replace')
    finally:
        _c.varloFreeMolBuffer(buffer)


def configs_count():
    """The number of built-in configurations (0 to configs_count() - 1)."""
    return _c.varloGetConfigsCount()


class Result:
    """One reading: the molfile text (V3000, ending with a line feed), a confidence from 0 to
    1, and the diagnostics of the library as a dict (its "variant" names the way the page was
    read)."""

    def __init__(self, molfile, confidence, diagnostics):
        self.molfile = molfile
        self.confidence = confidence
        self.diagnostics = diagnostics

    @property
    def variant(self):
        return self.diagnostics.get('variant')

    def to_rdkit(self, sanitize=True):
        """The reading as an RDKit molecule (needs RDKit, Debian's python3-rdkit). Raises
        ValueError when RDKit cannot take the molfile, for example a condensed group label
        that it does not know, or with sanitize a valence it refuses."""
        from rdkit import Chem
        molecule = Chem.MolFromMolBlock(self.molfile, sanitize=sanitize, removeHs=False)
        if molecule is None:
            raise ValueError('RDKit cannot read this molfile')
        return molecule

    def __repr__(self):
        return '<varlo.Result confidence=%.3f variant=%r>' % (self.confidence, self.variant)


class Session:
    """Reads pages one after another with the same settings.

    config: None searches several ways and keeps the most plausible reading; a number 0 to 4
    runs exactly one pass with that configuration. time_budget: seconds the search may spend
    on one page. Molfiles expand group labels into their atoms (a superatom S-group keeps the
    label as drawn), so that every reader accepts them; as_drawn=True writes each label as one
    atom with its text instead. groups: the path of a dictionary file of more groups, one
    "LABEL SMILES-with-*" a line (the format of varloLoadGroupDictionary). search_threads:
    how many threads the search runs its ways of reading on (0: the machine's cores; None: the
    library's default, 1, right for hosts that already read pages on several threads); the
    reading is the same with any number. Every page is read on a fresh library session, so that no reading depends on
    the pages read before it; the last one is kept for save_overlay. A Session may be used from
    any thread, by one thread at a time (calls from several threads take turns).
    """

    def __init__(self, config=None, time_budget=None, as_drawn=False, groups=None,
                 search_threads=None):
        if config is not None and not 0 <= config < configs_count():
            raise ValueError('no such configuration: %r' % (config,))
        if search_threads is not None and search_threads < 0:
            raise ValueError('search_threads must be 0 or more: %r' % (search_threads,))
        self._config = config
        self._time_budget = time_budget
        self._search_threads = search_threads
        self._as_drawn = bool(as_drawn)
        self._groups = None if groups is None else os.fsencode(groups)
        self._id = None
        self._lock = threading.Lock()

    def recognize(self, image, config=None):
        """Reads `image`: a path (str or os.PathLike) of an image file, the bytes of one (PNG, JPEG,
        TIFF or PNM, told by the content; the first page of a TIFF), or a
        2-D array of uint8 grey values (0 ink, 255 paper; anything with the buffer protocol
        and shape, such as a numpy array). `config` overrides the session's for this page."""
        config = self._config if config is None else config
        if config is not None and not 0 <= config < configs_count():
            raise ValueError('no such configuration: %r' % (config,))
        with self._lock:
            self._fresh()
            _load(image)
            if config is None:
                _call(_c.varloRecognizeBest)
            else:
                _call(_c.varloSetConfigNumber, config)
                _call(_c.varloRecognize)
            confidence = ctypes.c_double()
            _call(_c.varloGetConfidence, ctypes.byref(confidence))
            diagnostics = json.loads(_take_text(_c.varloGetDiagnostics))
            molfile = _take_text(_c.varloSaveMolToBuffer) + '\n'
            return Result(molfile, confidence.value, diagnostics)

    def save_overlay(self, path):
        """Writes the last reading drawn over its page as a colour PNG at `path`."""
        with self._lock:
            if self._id is None:
                raise VarloError('LogicException: No recognition result')
            _c.varloSetSessionId(self._id)
            _call(_c.varloSaveOverlayToFile, os.fsencode(path))

    def close(self):
        """Releases the library session; the Session can still be used afterwards."""
        with self._lock:
            self._release()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __del__(self):
        try:
            self._release()
        except Exception:
            pass

    def _fresh(self):
        self._release()
        self._id = _c.varloAllocSessionId()
        if self._id == 2 ** 64 - 1:
            self._id = None
            raise MemoryError('varlo: no memory for a session')
        _c.varloSetSessionId(self._id)
        _call(_c.varloDisableLog)
        if self._time_budget is not None:
            _call(_c.varloSetTimeBudget, float(self._time_budget))
        if self._search_threads is not None:
            _call(_c.varloSetSearchThreads, int(self._search_threads))
        _call(_c.varloSetGroupExpansion, 0 if self._as_drawn else 1)
        if self._groups is not None:
            _call(_c.varloLoadGroupDictionary, self._groups)

    def _release(self):
        if self._id is not None:
            _c.varloReleaseSessionId(self._id)
            self._id = None


def _load(image):
    if isinstance(image, (str, os.PathLike)):
        _call(_c.varloLoadImageFromFile, os.fsencode(image), 0)
        return
    if isinstance(image, (bytes, bytearray)) or (isinstance(image, memoryview) and
                                                 image.ndim == 1):
        data = bytes(image)
        if len(data) > 2 ** 31 - 1:
            raise ValueError('image data too large')
        buffer = (ctypes.c_ubyte * max(len(data), 1)).from_buffer_copy(data or b'\0')
        _call(_c.varloLoadImageFromBuffer, buffer, len(data), 0)
        return
    shape = getattr(image, 'shape', None)
    if shape is None:
        raise TypeError('varlo: an image is a path, image bytes or a 2-D uint8 array, not %s'
                        % type(image).__name__)
    if len(shape) != 2:
        raise ValueError('varlo: a grey page is a 2-D array, not of shape %r' % (tuple(shape),))
    view = memoryview(image)
    if view.format not in ('B', '<B', '=B') or view.itemsize != 1:
        raise ValueError('varlo: a grey page holds uint8 values, not %r' % view.format)
    height, width = int(shape[0]), int(shape[1])
    data = view.tobytes(order='C')
    buffer = (ctypes.c_ubyte * max(len(data), 1)).from_buffer_copy(data or b'\0')
    _call(_c.varloLoadGreyscaleRawImage, buffer, width, height)


_default = threading.local()


def recognize(image, config=None):
    """Reads one page with this thread's own Session; see Session.recognize."""
    session = getattr(_default, 'session', None)
    if session is None:
        session = _default.session = Session()
    return session.recognize(image, config=config)
