# Where the tests find arbolab-cli and the repository's data: set by ctest;
# the tests that need them are skipped elsewhere (R CMD check of the tarball).
source_dir <- Sys.getenv("ARBOLAB_SOURCE")
cli_path <- Sys.getenv("ARBOLAB_CLI")
shared_dir <- Sys.getenv("ARBOLAB_SHARED", if (nzchar(source_dir)) file.path(source_dir, "..", "shared") else "")

skip_without_cli <- function() {
  skip_if(!nzchar(cli_path) || !file.exists(cli_path) || !nzchar(source_dir), "arbolab-cli and the repository are not given")
}

extdata <- function(f) system.file("extdata", f, package = "arbolab")

# A copy of the sample site: the command writes its results beside the parameter file.
sample_site <- function() {
  dir <- tempfile("sample")
  dir.create(dir)
  file.copy(list.files(file.path(source_dir, "data", "sample"), full.names = TRUE), dir)
  dir
}

# A real site of tests/data/dev_sites: its climate unpacked, its chronology, latitude and years.
dev_site <- function(fit) {
  dir <- file.path(source_dir, "tests", "data", "dev_sites")
  fits <- read.csv(file.path(dir, "fits.csv"), colClasses = "character")
  row <- fits[fits$fit == fit, ]
  climate <- file.path(tempfile("dev"), row$climate)
  dir.create(dirname(climate))
  packed <- gzfile(file.path(dir, paste0(row$climate, ".gz")))
  writeLines(readLines(packed), climate)
  close(packed)
  list(climate = climate, chronology = file.path(dir, row$chronology), latitude = row$latitude,
       first_year = as.integer(row$first_year), end_year = as.integer(row$end_year),
       calibration = as.integer(strsplit(row$calibration, "-")[[1]]))
}

cli <- function(...) {
  out <- suppressWarnings(system2(cli_path, c(...), stdout = TRUE, stderr = TRUE))
  status <- attr(out, "status")
  list(out = as.character(out), status = if (is.null(status)) 0L else status)
}

# The shortest text that reads back to x, as arbolab-cli prints numbers.
shortest <- function(x) vapply(x, function(v) arbolab:::.core("arbolab_number_text_", v), "")

# The run of arbolab-cli: its r and synchronicity as printed and its two files.
cli_run <- function(...) {
  done <- cli("run", ...)
  stopifnot(done$status == 0)
  out <- grep("^arbolab-cli:", done$out, value = TRUE, invert = TRUE)
  list(r = sub("correlation: ", "", out[1]), synchronicity = sub("synchronicity: ", "", out[2]),
       table = out[3], protocol = out[4])
}

# The yearly table's and the protocol's columns with the decimals the files write them with.
yearly_columns <- c(year = 0, simulated = 4, observed = 4, NMOD = 4, NCRN = 4, Tmin = 0, BG1 = 0, EG1 = 0,
                    BG2 = 0, EG2 = 0, Tem1 = 2, Tem2 = 2, Gr = 2)
daily_columns <- c(year = 0, day = 0, Tem = 2, Prec = 2, sm = 3, fpre = 2, tran = 2, Dep = 2, Gr = 4, Grw = 4,
                   GrT = 2, Solar = 2, Cumul = 2, Total_temp = 2, Tbeg = 0)

# Every value of `frame`, written as the file writes it, is the file's text.
expect_frame_is_file <- function(frame, columns, path, skip) {
  lines <- readLines(path, warn = FALSE)[-seq_len(skip)]
  fields <- strsplit(trimws(lines[nzchar(trimws(lines))]), "[ \t]+")
  expect_equal(nrow(frame), length(fields))
  for (k in seq_along(columns)) {
    decimals <- columns[[k]]
    values <- frame[[names(columns)[k]]]
    ours <- if (decimals == 0) sprintf("%d", as.integer(round(values))) else sprintf(paste0("%.", decimals, "f"), values)
    expect_identical(ours, vapply(fields, `[`, "", k), label = names(columns)[k])
  }
}

expect_run_is_cli <- function(run, expected) {
  expect_identical(shortest(run$r), expected$r)
  expect_identical(shortest(run$synchronicity), expected$synchronicity)
  expect_frame_is_file(run$yearly, yearly_columns, expected$table, 2)
  expect_frame_is_file(run$daily, daily_columns, expected$protocol, 1)
}
