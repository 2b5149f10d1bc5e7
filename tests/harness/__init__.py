"""Drives Quillbrook's real window on a private X server: see README.md."""

from .app import App, AppError
from .checks import Checks, fail
from .folder import WorkFolder, differences, snapshot
from .launch import NativeProgram, WineProgram
from .session import Session, SessionError, wait_until
from .user import Person, read_clipboard
from .window import CATEGORIES_IN_TAB_ORDER, GENDERS, SHAPES, KeyboardWindow, PointerWindow, drive
