test_that("a chronology built from a ring-width data.frame equals what import-chronology writes from the file", {
  skip_without_cli()
  for (name in c("co021.rwl", "wa082.rwl")) for (detrend in c("spline", "negexp", "ads", "rcs", "signal-free")) {
    file <- file.path(source_dir, "tests", "data", "rwl", name)
    out <- tempfile(fileext = ".crn")
    expect_equal(cli("import-chronology", file, "--out", out, "--detrend", detrend)$status, 0L)
    written <- read.table(out, colClasses = c("integer", "character", "integer"))
    rwl <- read_rwl(file)
    crn <- build_chronology(rwl, detrend = detrend)
    expect_identical(crn$year, written$V1)
    expect_identical(unname(shortest(crn$index)), written$V2)
    expect_identical(crn$depth, written$V3)
    expect_identical(rownames(crn), as.character(written$V1))
    from_file <- build_chronology(file, detrend = detrend)
    expect_identical(from_file$index, crn$index)
    expect_identical(from_file$depth, crn$depth)
    expect_equal(attr(crn, "series"), ncol(rwl))
  }
})

test_that("ring widths read as dplR keeps them, and their chronology's statistics", {
  rwl <- read_rwl(extdata("wa082.rwl"))
  expect_true(all(grepl("^[0-9]+$", rownames(rwl))))
  expect_true(anyNA(rwl))
  crn <- build_chronology(rwl, min_depth = 5)
  expect_true(all(crn$depth >= 5))
  expect_true(attr(crn, "rbar") > 0 && attr(crn, "rbar") < 1)
  # EPS at the mean depth from rbar (Wigley, Briffa & Jones 1984).
  n <- attr(crn, "mean_depth")
  r <- attr(crn, "rbar")
  expect_equal(attr(crn, "eps"), n * r / (1 + (n - 1) * r))
  # A series moved to other years moves its chronology's years with it.
  shifted <- rwl
  rownames(shifted) <- as.integer(rownames(rwl)) + 100L
  expect_equal(build_chronology(shifted)$year, build_chronology(rwl)$year + 100L)
})
