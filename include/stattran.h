/* The data-translation library: reads other programs' data files (SPSS,
   Stata, SAS and more) variable by variable and record by record. One open
   file at a time; C-style so any caller can bind it by name. */
#ifndef STATTRAN_H
#define STATTRAN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* File-type codes. */
enum {
  ST_LOTUS = 0,
  ST_DBASE = 6,
  ST_EXCEL = 7,
  ST_GAUSS = 9,
  ST_PARADOX = 10,
  ST_QUATTRO = 11,
  ST_SAS = 12,
  ST_SPSS = 13,
  ST_STATA = 14,
  ST_SYSTAT = 16,
  ST_KORVEL = 17
};

/* Variable and value types. */
enum { ST_NUMBER = 1, ST_TEXT = 2, ST_DATE = 4 };

/* ST_OPENINPUTFILE's results besides 0. */
enum {
  ST_CANNOTOPEN = -1, /* no such file or it cannot be read */
  ST_INUSE = -2,      /* never given: files are opened shared */
  ST_WRONGTYPE = -3,  /* the file's first bytes are no file of the type */
  ST_UNSUPPORTED = -4 /* no back end reads the type */
};

/* Non-zero when a back end reads the type. */
int ST_TYPESUPPORTED(int code);

int ST_OLENOINIT(void);
int ST_SETWKSUSENULLCOL(int use);
int ST_OPENINPUTFILE(int code, const char* path);
int ST_SETWKSRANGE(int32_t firstRow, int32_t firstColumn, int32_t lastRow, int32_t lastColumn);
int ST_SETWKSNAMEROW(int mode, int32_t row);
int ST_SETWKSMINSTRWIDTH(int width);
/* The number of variables; negative for a read error. */
int ST_READDICT(void);
int ST_SELECTALLVARS(void);
int ST_INITREADONLY(void);
int ST_GETVARTYPE(int index);
int32_t ST_GETNCASES(void);
int ST_GETWKSNAMESTAT(void);
/* Copies at most size - 1 bytes of the name, zero-terminated; returns the
   name's full length (-1 for no such variable). */
int ST_COPYVARNAME(int index, char* buffer, size_t size);
int ST_VARNAMEMADEUP(int index);
/* The first data row of a worksheet (0-based); -1 for other files. */
int32_t ST_GETWKSSTARTROW(void);
/* 0 the next record is ready, -2 read error, 1 no more records. */
int ST_READRECORD(void);
/* 0 a value, 1 missing, -1 error. Numbers point at a double, texts at a
   zero-terminated UTF-8 text, dates at an int32_t of days from 1960-01-01. */
int ST_GETVARDATA(int index, const void** data, int* type);
/* 0 for a valid date. */
int ST_IDATETOMDY(const void* date, int* month, int* day, int* year);
int ST_CLOSEFILES(void);

#ifdef __cplusplus
}
#endif

#endif
