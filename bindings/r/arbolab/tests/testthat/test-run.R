test_that("runs on the sample equal arbolab-cli's to the last digit, from files and from data frames", {
  skip_without_cli()
  d <- sample_site()
  f <- function(x) file.path(d, x)
  expected <- cli_run("--parameters", f("sample.par"), "--climate", f("site1950.cli"), "--chronology", f("sample.crn"),
                      "--latitude", "55.0", "--end-year", "1999")
  expect_run_is_cli(arbolab_run(f("sample.par"), f("site1950.cli"), f("sample.crn"), 1999, latitude = 55), expected)

  # In memory: the parameters as a list, the station record as read, the chronology a dplR crn.
  expected <- cli_run("--parameters", f("sample.par"), "--climate", f("site.csv"), "--chronology", f("sample.crn"),
                      "--end-year", "1999", "--tuned", "P1=4", "--tuned", "PC1=0.15", "--soil-melting")
  climate <- read_climate(f("site.csv"))
  lines <- read.table(f("sample.crn"))
  crn <- data.frame(std = lines$V2, row.names = lines$V1)
  run <- arbolab_run(read_parameters(f("sample.par")), climate, crn, 1999, tuned = c(P1 = 4, PC1 = 0.15),
                     soil_melting = TRUE)
  expect_true(run$site$latitude_from_station)
  expect_run_is_cli(run, expected)
  # The same with the chronology as year and index, the dates as text.
  climate$date <- format(climate$date)
  run <- arbolab_run(f("sample.par"), climate, data.frame(year = lines$V1, index = lines$V2), 1999,
                     tuned = list(P1 = 4, PC1 = 0.15), soil_melting = TRUE, daily = FALSE)
  expect_identical(shortest(run$r), expected$r)
  expect_equal(nrow(run$daily), 0)
})

test_that("a real site equals arbolab-cli's run: Seattle-Tacoma 1948-2011 against Minotaur Lake (dev_sites)", {
  skip_without_cli()
  site <- dev_site("wa146-early")
  par <- file.path(sample_site(), "sample.par")
  expected <- cli_run("--parameters", par, "--climate", site$climate, "--chronology", site$chronology,
                      "--latitude", site$latitude, "--end-year", site$end_year)
  latitude <- as.numeric(site$latitude)
  expect_run_is_cli(arbolab_run(par, site$climate, site$chronology, site$end_year, latitude = latitude), expected)
  # The climate and the chronology as data frames.
  climate <- read.csv(site$climate)
  crn <- read.table(site$chronology, col.names = c("year", "index"))
  run <- arbolab_run(par, climate, crn, site$end_year, latitude = latitude)
  expect_run_is_cli(run, expected)
  expect_equal(run$site$first_year, site$first_year)
})

test_that("a real site equals arbolab-cli's run: Seattle-Tacoma 1948-2011 against Minotaur Lake's ring widths", {
  skip_without_cli()
  site <- file.path(shared_dir, "data", "sites", "seatac_minotaur")
  skip_if(!dir.exists(site), "the shared real sites are not beside this clone")
  # The record (degrees F, inches, "NA" missing) as a plain CSV in degrees C and mm, six decimals.
  raw <- read.csv(file.path(site, "seattleWeather_1948-2017.csv"), na.strings = "NA")
  six <- function(x) ifelse(is.na(x), "", sprintf("%.6f", x))
  plain <- data.frame(date = raw$DATE, tmax = six((raw$TMAX - 32) * 5 / 9), tmin = six((raw$TMIN - 32) * 5 / 9),
                      prcp = six(raw$PRCP * 25.4))
  csv <- tempfile(fileext = ".csv")
  write.csv(plain, csv, row.names = FALSE, quote = FALSE)
  d <- sample_site()
  rwl <- file.path(site, "wa146.rwl")
  expected <- cli_run("--parameters", file.path(d, "sample.par"), "--climate", csv, "--chronology", rwl,
                      "--latitude", "47.4447", "--end-year", "2011")
  expect_run_is_cli(arbolab_run(file.path(d, "sample.par"), csv, rwl, 2011, latitude = 47.4447), expected)
  in_memory <- data.frame(date = as.Date(plain$date), tmax = as.numeric(plain$tmax), tmin = as.numeric(plain$tmin),
                          prcp = as.numeric(plain$prcp))
  run <- arbolab_run(file.path(d, "sample.par"), in_memory, rwl, 2011, latitude = 47.4447)
  expect_run_is_cli(run, expected)
  expect_equal(run$site$first_year, 1948L)
  expect_true(length(run$site$chronology_report) > 0)
})

test_that("the package runs its own small site without the repository", {
  climate <- read.csv(extdata("sample-climate.csv"))
  run <- arbolab_run(extdata("sample.par"), climate, extdata("sample.crn"), 1959, latitude = 55)
  expect_equal(run$yearly$year, 1950:1959)
  expect_equal(names(run$yearly), names(yearly_columns))
  expect_equal(names(run$daily), names(daily_columns))
  expect_equal(unique(run$daily$year), 1950:1959)
  expect_true(run$r > -1 && run$r < 1)
  expect_equal(cor(run$yearly$simulated, run$yearly$observed), run$r, tolerance = 1e-12)
})
