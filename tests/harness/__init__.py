"""Drives Quillbrook's real window on a private X server: see README.md."""

from .app import App, AppError
from .checks import Checks, centring_slack, fail, is_centred
from .folder import WorkFolder, differences, snapshot
from .launch import NativeProgram, WineProgram
from .session import Session, SessionError, wait_until
from .user import Person, read_clipboard
from .window import CATEGORIES_IN_TAB_ORDER, GENDERS, SHAPES, KeyboardWindow, PointerWindow, drive

__all__ = ["App", "AppError", "CATEGORIES_IN_TAB_ORDER", "Checks", "centring_slack", "GENDERS", "KeyboardWindow",
           "NativeProgram", "Person", "PointerWindow", "SHAPES", "Session", "SessionError",
           "WineProgram", "WorkFolder", "differences", "drive", "fail", "is_centred", "read_clipboard",
           "snapshot", "wait_until"]
