"""test_readers - the selection as other CSV readers read it: Python's csv module and pandas must give exactly the
fields the viewer holds, byte for byte, for tables with quotes, lone carriage returns, blanks, empty fields,
bytes that are not UTF-8 and a byte-order mark"""

import csv
import json
import os
import random
import subprocess
import tempfile
import unittest

import pandas

SELECTION_CHILD = os.environ["VINDRASOLEK_SELECTION_CHILD"]

# label, table bytes: each is read back as the viewer holds it.
CASES = [
    ("a name in quotes holding a comma, split by the viewer", b'name,age\n"Smith, John",42\n"a, b",7\n'),
    ("quotes inside and at the ends of fields", b'q,r\nsay "hi",x"\n"",""""\n'),
    ("lone carriage returns, inside and at a field's end", b"a,b\r\nx\ry,2\r\n3\r,4\r\n\r,\r\r\n"),
    ("leading and trailing blanks", b" a ,b  \n  1, 2 \n\t3\t,4 \n"),
    ("empty fields from short lines and dropped fields", b"a,b,c\n1,2,3\n4,5\n,,6\n7\n"),
    ("bytes that are not UTF-8", b"n\xe9m,\xff\n\xe8\x9a,x\xbe\n\x80\"\x81,\xfe\r\n"),
    ("a byte-order mark stays in the first name", b"\xef\xbb\xbfid,v\n1,2\n"),
    ("a byte-order mark before a quote", b"\xef\xbb\xbf\"id\",v\n1,2\n"),
    ("a repeated name is one column", b"a,b,a\n1,2,3\n4,5,6\n"),
    ("a carriage return in a name", b"x\ry,z\n1,2\n"),
    ("header only", b"a,\"b\"\n"),
    ("blanks alone on a line, in the header and in records", b" \n1\n\t\n  \n"),
]

# The bytes whose mix makes the random tables: what splits fields and lines, quotes, blanks, high bytes.
ALPHABET = [b",", b",", b"\n", b"\n", b"\r", b'"', b'"', b" ", b"\t", b"a", b"1", b"\xff", b"\xe9", b"-"]
BYTE_ORDER_MARK = b"\xef\xbb\xbf"


def random_tables(count, seed=26):
    """Tables of random bytes from the alphabet, a byte-order mark before one in five."""
    generator = random.Random(seed)
    tables = []
    for _ in range(count):
        body = b"".join(generator.choice(ALPHABET) for _ in range(generator.randrange(1, 80)))
        tables.append((BYTE_ORDER_MARK if generator.randrange(5) == 0 else b"") + body)
    return tables


def held_and_written(folder, table):
    """The selection's bytes and the fields the viewer holds (names, records) for the table's bytes."""
    paths = [os.path.join(folder, name) for name in ("table.csv", "selection.csv", "fields.json")]
    with open(paths[0], "wb") as out:
        out.write(table)
    subprocess.run([SELECTION_CHILD] + paths, cwd=folder, check=True, timeout=60)
    with open(paths[1], "rb") as written:
        selection = written.read()
    with open(paths[2], encoding="ascii") as held:
        fields = json.load(held)
    return paths[1], selection, [fields["names"]] + fields["records"]


def read_by_csv_module(path):
    with open(path, newline="", encoding="latin-1") as selection:
        return [row for row in csv.reader(selection)]


def read_by_pandas(path):
    frame = pandas.read_csv(path, dtype=str, keep_default_na=False, encoding="latin-1")
    return [list(frame.columns)] + [list(row) for row in frame.itertuples(index=False)]


class SelectionReadBack(unittest.TestCase):

    def check_round_trip(self, table):
        with tempfile.TemporaryDirectory() as folder:
            path, selection, rows = held_and_written(folder, table)
            if rows == [[]]:
                # A table without columns writes an empty header line: no reader has a field to find.
                self.assertEqual(selection, b"\n")
                return
            self.assertEqual(read_by_csv_module(path), rows, selection)
            self.assertEqual(read_by_pandas(path), rows, selection)

    def test_tables_of_the_cases(self):
        for label, table in CASES:
            with self.subTest(label):
                self.check_round_trip(table)

    def test_random_tables(self):
        for table in random_tables(300):
            with self.subTest(table=table):
                self.check_round_trip(table)

    def test_only_fields_that_readers_would_split_or_skip_are_quoted(self):
        # A quote or a carriage return anywhere; blanks alone on their line, which pandas skips.
        for table, written in [
            (b'a,b c,d\n"x", y ,\xff\r\n1\r2,"",3\n', b'a,b c,d\n"""x""", y ,\xff\n"1\r2","""""",3\n'),
            (b" \n1\n\t \n \t\r\n", b'" "\n1\n"\t "\n" \t"\n'),
            (b"a,b\n ,\t\n", b"a,b\n ,\t\n"),
        ]:
            with self.subTest(table=table), tempfile.TemporaryDirectory() as folder:
                _, selection, _ = held_and_written(folder, table)
                self.assertEqual(selection, written)


if __name__ == "__main__":
    unittest.main(verbosity=2)
