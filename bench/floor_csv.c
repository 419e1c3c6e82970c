/* The floor of `quillmere-cli export`: a saved glossary file (records in bin
 * order, as a save leaves them) to the CSV export writes, byte for byte, on
 * one thread, with nothing but the C library: the file read whole, each record
 * turned into its CSV line as it is met (UTF-8 through a table of every
 * CP932 code, made with iconv at the start), the lines written through one
 * buffer, then fsync.
 * Usage: qm_floor_csv FILE.qmd OUT.csv [utf-8|cp932] */
#include <fcntl.h>
#include <iconv.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char* in;
static size_t inSize, at;
static char* out;
static size_t outUsed, outCap;
static int outFd;
/* UTF-8 of every code: one-byte codes at [b], two-byte ones at [lead << 8 | trail];
 * length 0 where CP932 has no character. */
static unsigned char utf8[65536][4];
static unsigned char utf8Length[65536];
static unsigned char isLead[256];

static void Fail(const char* what) {
    fprintf(stderr, "qm_floor_csv: %s\n", what);
    exit(1);
}

static void Flush(void) {
    size_t done = 0;
    while (done < outUsed) {
        ssize_t n = write(outFd, out + done, outUsed - done);
        if (n <= 0)
            Fail("write");
        done += (size_t)n;
    }
    outUsed = 0;
}

static void Put(const char* s, size_t n) {
    if (outUsed + n > outCap)
        Flush();
    if (n > outCap) {
        size_t done = 0;
        while (done < n) {
            ssize_t k = write(outFd, s + done, n - done);
            if (k <= 0)
                Fail("write");
            done += (size_t)k;
        }
        return;
    }
    memcpy(out + outUsed, s, n);
    outUsed += n;
}

static uint32_t Word(void) {
    if (inSize - at < 4)
        Fail("cut short");
    uint32_t w = (uint32_t)(unsigned char)in[at] | (uint32_t)(unsigned char)in[at + 1] << 8 |
                 (uint32_t)(unsigned char)in[at + 2] << 16 | (uint32_t)(unsigned char)in[at + 3] << 24;
    at += 4;
    return w;
}

static const char* Text(size_t* n) {
    *n = Word();
    if (*n > inSize - at)
        Fail("cut short");
    const char* s = in + at;
    at += *n;
    return s;
}

/* A field's bytes, after its line breaks are made the CSV's. */
static char* field;
static size_t fieldCap;
static char* converted;
static size_t convertedCap;

static void Grow(char** buf, size_t* cap, size_t need) {
    if (need <= *cap)
        return;
    *cap = need * 2;
    *buf = realloc(*buf, *cap);
    if (!*buf)
        Fail("memory");
}

/* CR LF → LF; a lone CR or LF stays. */
static size_t LfBreaks(const char* s, size_t n) {
    Grow(&field, &fieldCap, n + 1);
    size_t k = 0;
    for (size_t i = 0; i < n; ++i)
        if (!(s[i] == '\r' && i + 1 < n && s[i + 1] == '\n'))
            field[k++] = s[i];
    return k;
}

/* Lines (ended by CR LF, CR or LF) joined by LF; a last line that is empty
 * keeps an LF after it. */
static size_t RelatedField(const char* s, size_t n) {
    Grow(&field, &fieldCap, n + 1);
    size_t k = 0, start = 0;
    int first = 1, lastEmpty = 0;
    while (start < n) {
        size_t end = start;
        while (end < n && s[end] != '\r' && s[end] != '\n')
            ++end;
        if (!first)
            field[k++] = '\n';
        first = 0;
        memcpy(field + k, s + start, end - start);
        k += end - start;
        lastEmpty = end == start;
        size_t next = end;
        if (next < n)
            next += s[next] == '\r' && next + 1 < n && s[next + 1] == '\n' ? 2 : 1;
        start = next;
    }
    if (lastEmpty)
        field[k++] = '\n';
    return k;
}

static void MakeTable(void) {
    iconv_t toUtf8 = iconv_open("UTF-8", "CP932");
    if (toUtf8 == (iconv_t)-1)
        Fail("iconv");
    for (unsigned code = 0; code < 65536; ++code) {
        char in2[2] = {(char)(code >> 8), (char)code};
        char* src = code < 256 ? in2 + 1 : in2;
        size_t left = code < 256 ? 1 : 2, room = 4;
        char* dst = (char*)utf8[code];
        iconv(toUtf8, NULL, NULL, NULL, NULL);
        if (iconv(toUtf8, &src, &left, &dst, &room) != (size_t)-1 && left == 0)
            utf8Length[code] = (unsigned char)(4 - room);
    }
    for (unsigned b = 0x81; b <= 0xFC; ++b)
        isLead[b] = b <= 0x9F || b >= 0xE0;
    iconv_close(toUtf8);
}

static void PutField(const char* s, size_t n, int toUtf8) {
    if (toUtf8 && n > 0) {
        Grow(&converted, &convertedCap, n * 3 + 4);
        size_t k = 0;
        for (size_t i = 0; i < n; ++i) {
            const unsigned char b = (unsigned char)s[i];
            unsigned code = b;
            if (b < 0x80) {
                converted[k++] = (char)b;
                continue;
            }
            if (isLead[b] && i + 1 < n)
                code = (unsigned)b << 8 | (unsigned char)s[++i];
            if (utf8Length[code] == 0)
                Fail("not CP932");
            memcpy(converted + k, utf8[code], utf8Length[code]);
            k += utf8Length[code];
        }
        s = converted;
        n = k;
    }
    int quote = 0;
    for (size_t i = 0; i < n && !quote; ++i)
        quote = s[i] == ',' || s[i] == '"' || s[i] == '\r' || s[i] == '\n';
    if (!quote) {
        Put(s, n);
        return;
    }
    Put("\"", 1);
    size_t from = 0;
    for (size_t i = 0; i < n; ++i)
        if (s[i] == '"') {
            Put(s + from, i + 1 - from);
            Put("\"", 1);
            from = i + 1;
        }
    Put(s + from, n - from);
    Put("\"", 1);
}

int main(int argc, char** argv) {
    if (argc < 3)
        Fail("usage: qm_floor_csv FILE.qmd OUT.csv [utf-8|cp932]");
    const int toUtf8 = argc < 4 || strcmp(argv[3], "cp932") != 0;
    if (toUtf8)
        MakeTable();
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        Fail("open");
    inSize = (size_t)st.st_size;
    in = malloc(inSize + 1);
    for (size_t got = 0; got < inSize;) {
        ssize_t n = read(fd, in + got, inSize - got);
        if (n <= 0)
            Fail("read");
        got += (size_t)n;
    }
    close(fd);
    outFd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0)
        Fail("create");
    outCap = (size_t)1 << 20;
    out = malloc(outCap);
    at = 12;
    size_t n;
    for (int k = 0; k < 9; ++k) {
        if (k == 2 || k == 6)
            ++at;
        else
            Text(&n);
    }
    const uint32_t count = Word();
    Put("name,reading,spell,explanation,related\r\n", 40);
    for (uint32_t r = 0; r < count; ++r) {
        for (int f = 0; f < 5; ++f) {
            const char* s = Text(&n);
            const size_t k = f < 4 ? LfBreaks(s, n) : RelatedField(s, n);
            if (f > 0)
                Put(",", 1);
            PutField(field, k, toUtf8);
        }
        Put("\r\n", 2);
    }
    Flush();
    if (fsync(outFd) != 0 || close(outFd) != 0)
        Fail("fsync");
    return 0;
}
