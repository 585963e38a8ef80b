<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=480, initial-scale=1">
<title>펠모리아 새 층 소식: {{name}}</title>
<style>
  html, body { margin: 0; padding: 0; }
  body { width: 480px; height: 400px; overflow: hidden; background: {{theme}}; color: #3b2314;
         font-family: "NanumSquareRound", "나눔스퀘어라운드", "NanumGothic", sans-serif; word-break: keep-all; }
  .card { margin: 10px; padding: 12px; background: #fff3de; border: 3px solid #3b2314; border-radius: 20px; text-align: center; }
  .pic { display: block; width: 430px; height: 164px; margin: 0; }
  .head { margin: 10px 0 4px 0; font-size: 25px; font-weight: bold; line-height: 1.3; }
  .line { margin: 0 0 12px 0; height: 52px; font-size: 18px; line-height: 26px; color: #5a3420; }
  .btn { display: inline-block; background: #f2b33d; color: #3b2314; border: 3px solid #3b2314; border-radius: 14px;
         padding: 5px 22px; font-size: 19px; font-weight: bold; text-decoration: none; }
</style>
</head>
<body>
<div class="card">
<img class="pic" src="/app_cm/img/floor_{{n}}.svg" width="430" height="164" alt="">
<p class="head">다음 층은 {{name}}!</p>
<p class="line">{{line}}</p>
<a class="btn" href="/store/pelmo.html#floor-{{n}}">새 층 구경하기</a>
</div>
</body>
</html>
